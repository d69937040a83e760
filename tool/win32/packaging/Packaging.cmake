# SPDX-License-Identifier: Apache-2.0
# The Windows installer, made with CPack's NSIS generator (makensis):
#
#   cd build-windows && cpack -G NSIS      ->  build-windows/Dorvane-<version>-win64.exe
#
# It shows the Apache License 2.0 (LICENSE) on its licence page, and
# installs into Program Files\Dorvane:
#   Dorvane.exe, velkor.dll (standard build), Config.ini (code page 936);
#   velkorctl.exe, the fleet's command line, beside Dorvane.exe: it shares
#     adb\ with it and needs no DLL of its own (velkor's core, SQLite,
#     JsonCpp and the MinGW runtime are linked in statically);
#   LICENSE.txt, the licence with Windows line ends;
#   adb\README.txt: the empty folder where the user puts adb.exe with
#     AdbWinApi.dll and AdbWinUsbApi.dll;
#   sdk\ for integrators of the library: include\velkor.h, velkor_export.h;
#     lib\libvelkor.dll.a (GNU import library), velkor.lib (MSVC import
#     library, made from the export list), velkor.def; the same for the
#     time-zone and early builds in lib\timezone\, lib\early\ with their
#     DLLs in bin\timezone\, bin\early\; lib\cmake\velkor\ (the CMake
#     package: velkor::velkor, velkor::timezone, velkor::early); README.txt;
# with a Start menu entry and an uninstaller.
#
# The finish page offers, unchecked, to add the install folder to the
# user's PATH, so that velkorctl runs from any console; a silent install
# does so with /ADDTOPATH (Dorvane-...-win64.exe /S /ADDTOPATH). The
# uninstaller takes the folder off that PATH again.
#
# Only the install rules of component "dorvane" (these) go into the
# installer, whatever other parts of the tree may install.

set(dorvane_component dorvane)
set(dorvane_packaging ${CMAKE_CURRENT_LIST_DIR})

# Targets, so that CPack strips them: velkor.dll beside the program, the
# other builds' DLLs in the SDK folder.
install(TARGETS Dorvane RUNTIME DESTINATION . COMPONENT ${dorvane_component})
install(TARGETS velkor_standard RUNTIME DESTINATION . COMPONENT ${dorvane_component})
install(TARGETS velkor_timezone RUNTIME DESTINATION sdk/bin/timezone COMPONENT ${dorvane_component})
install(TARGETS velkor_early RUNTIME DESTINATION sdk/bin/early COMPONENT ${dorvane_component})
# velkorctl (cli/) is defined after this file is read: its rule is made
# once every folder is.
function(dorvane_install_velkorctl component)
  if(TARGET velkorctl)
    install(TARGETS velkorctl RUNTIME DESTINATION . COMPONENT ${component})
  endif()
endfunction()
cmake_language(EVAL CODE
  "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL dorvane_install_velkorctl [[${dorvane_component}]])")

# Per build: the GNU import library as MinGW-w64 names it, velkor.lib for
# MSVC made by dlltool from the export list, and the list itself.
find_program(VELKOR_DLLTOOL NAMES ${VELKOR_MINGW_TRIPLE}-dlltool llvm-dlltool REQUIRED)
foreach(variant IN ITEMS standard timezone early)
  set(sdk_lib sdk/lib/${variant})
  if(variant STREQUAL "standard")
    set(sdk_lib sdk/lib)
  endif()
  set(msvc_lib ${CMAKE_BINARY_DIR}/sdk/${variant}/velkor.lib)
  set(def_file ${PROJECT_SOURCE_DIR}/library/exports/${variant}.def)
  # Made in its own folder: dlltool names internal symbols after the path
  # it is given.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sdk/${variant})
  add_custom_command(OUTPUT ${msvc_lib}
    COMMAND ${VELKOR_DLLTOOL} -m i386:x86-64 -D velkor.dll -d ${def_file} -l velkor.lib
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/sdk/${variant}
    DEPENDS ${def_file}
    COMMENT "Making the MSVC import library of the ${variant} build"
    VERBATIM)
  add_custom_target(velkor_${variant}_msvc_lib ALL DEPENDS ${msvc_lib})
  install(FILES $<TARGET_LINKER_FILE:velkor_${variant}> DESTINATION ${sdk_lib} RENAME libvelkor.dll.a
    COMPONENT ${dorvane_component})
  install(FILES ${msvc_lib} DESTINATION ${sdk_lib} COMPONENT ${dorvane_component})
  install(FILES ${def_file} DESTINATION ${sdk_lib} RENAME velkor.def COMPONENT ${dorvane_component})
endforeach()
install(FILES ${DORVANE_WINDOWS_CONFIG} DESTINATION . COMPONENT ${dorvane_component})
# LICENSE with CRLF line ends, so that every Windows editor shows its lines;
# the licence page shows the same file.
set(dorvane_license ${CMAKE_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${dorvane_license} @ONLY NEWLINE_STYLE CRLF)
install(FILES ${dorvane_license} DESTINATION . COMPONENT ${dorvane_component})
install(FILES ${dorvane_packaging}/adb-README.txt DESTINATION adb RENAME README.txt COMPONENT ${dorvane_component})
install(FILES
  ${PROJECT_SOURCE_DIR}/library/include/velkor.h
  ${PROJECT_SOURCE_DIR}/library/include/velkor_export.h
  DESTINATION sdk/include COMPONENT ${dorvane_component})
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/velkorConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${dorvane_packaging}/sdk/velkorConfig.cmake
  ${dorvane_packaging}/sdk/velkorTargets.cmake
  ${CMAKE_BINARY_DIR}/sdk/velkorConfigVersion.cmake
  DESTINATION sdk/lib/cmake/velkor COMPONENT ${dorvane_component})
install(FILES ${dorvane_packaging}/sdk-README.txt DESTINATION sdk RENAME README.txt COMPONENT ${dorvane_component})

set(CPACK_GENERATOR NSIS)
# The values reach makensis as written here (quotes and backslashes too).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${dorvane_component};/")
set(CPACK_PACKAGE_NAME Dorvane)
set(CPACK_PACKAGE_VENDOR Dorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dorvane, the configuration tool of the body-worn recorder, and the velkor library")
set(CPACK_PACKAGE_FILE_NAME "Dorvane-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dorvane)
set(CPACK_PACKAGE_EXECUTABLES Dorvane Dorvane)
# The licence page (MUI_PAGE_LICENSE), which the user accepts before the
# files are copied.
set(CPACK_RESOURCE_FILE_LICENSE ${dorvane_license})
set(CPACK_STRIP_FILES TRUE)

# A 64-bit Unicode installer, like the program it installs. The rest is the
# PATH offer: a box on the finish page, unchecked; AddToPath and
# un.RemoveFromPath are CPack's own functions (for the current user unless
# CPACK_NSIS_MODIFY_PATH chose all users, which it is not asked to: its own
# page would add $INSTDIR\bin, where nothing of ours lies).
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include FileFunc.nsh
  !define MUI_FINISHPAGE_SHOWREADME \"\"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !define MUI_FINISHPAGE_SHOWREADME_TEXT \"Add the Dorvane folder to my PATH (velkorctl in every console)\"
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION DorvaneAddFolderToPath
  Function DorvaneAddFolderToPath
    Push $INSTDIR
    Call AddToPath
  FunctionEnd")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Dorvane ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Dorvane ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALLED_ICON_NAME Dorvane.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/tool/win32/res/dorvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/tool/win32/res/dorvane.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# The tool writes the chosen language back into Config.ini beside it, and
# asks for no elevation: the users of the computer (the well-known group
# S-1-5-32-545) may change that one file. Then /ADDTOPATH on the command
# line takes the PATH offer without the finish page (a silent install).
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
  "nsExec::Exec '\"$SYSDIR\\icacls.exe\" \"$INSTDIR\\Config.ini\" /grant *S-1-5-32-545:M'\n  Pop $0
  \${GetParameters} $R0
  ClearErrors
  \${GetOptions} $R0 \"/ADDTOPATH\" $R1
  IfErrors dorvane_path_done
    Call DorvaneAddFolderToPath
  dorvane_path_done:")
# Whether or not the folder was added: taking off what is not there leaves
# PATH as it is.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Push $INSTDIR\n  Call un.RemoveFromPath")

include(CPack)
