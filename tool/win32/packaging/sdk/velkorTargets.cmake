# SPDX-License-Identifier: Apache-2.0
# velkor::velkor, velkor::timezone and velkor::early of the SDK folder
# _velkor_sdk (set by velkorConfig.cmake).
if(TARGET velkor::velkor)
  return()
endif()

if(MSVC)
  set(_velkor_implib velkor.lib)
else()
  set(_velkor_implib libvelkor.dll.a)
endif()

foreach(_velkor_variant IN ITEMS velkor timezone early)
  if(_velkor_variant STREQUAL "velkor")
    set(_velkor_dll "${_velkor_sdk}/../velkor.dll")
    set(_velkor_lib "${_velkor_sdk}/lib")
  else()
    set(_velkor_dll "${_velkor_sdk}/bin/${_velkor_variant}/velkor.dll")
    set(_velkor_lib "${_velkor_sdk}/lib/${_velkor_variant}")
  endif()
  get_filename_component(_velkor_dll "${_velkor_dll}" ABSOLUTE)
  add_library(velkor::${_velkor_variant} SHARED IMPORTED)
  set_target_properties(velkor::${_velkor_variant} PROPERTIES
    IMPORTED_LOCATION "${_velkor_dll}"
    IMPORTED_IMPLIB "${_velkor_lib}/${_velkor_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_velkor_sdk}/include")
endforeach()
unset(_velkor_variant)
unset(_velkor_dll)
unset(_velkor_lib)
unset(_velkor_implib)
