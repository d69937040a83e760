# SPDX-License-Identifier: Apache-2.0
# The velkor library for CMake projects, from the SDK folder of Dorvane's
# Windows installation (sdk\lib\cmake\velkor):
#
#   find_package(velkor 1.0 REQUIRED)
#   target_link_libraries(app PRIVATE velkor::velkor)
#
# velkor::velkor is the standard build (the velkor.dll beside Dorvane.exe);
# velkor::timezone and velkor::early are the other two, in sdk\bin\<name>\.
# MinGW-w64 links the GNU import libraries (libvelkor.dll.a), MSVC the
# velkor.lib made from the export list.
get_filename_component(_velkor_sdk "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/velkorTargets.cmake")
unset(_velkor_sdk)
set(velkor_FOUND TRUE)
