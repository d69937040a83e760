# SPDX-License-Identifier: Apache-2.0
# The Debian packages, made by CPack's DEB generator from the install rules
# (scripts/package puts them in build/packages/):
#
#   libvelkor1     component lib: the three library builds
#   libvelkor-dev  component dev: headers, CMake package, velkor.pc, the .so links
#   dorvane        component dorvane: the configuration tool (needs adb)
#   recorder-sim   component sim: the simulated recorder
#   velkorctl      component velkorctl: the fleet command line
#
# Library dependencies come from dpkg-shlibdeps; each package also carries
# the copyright and changelog files that Debian asks of every package.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VENDOR "Velkor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VELKOR_PACKAGE_MAINTAINER "Velkor developers <maintainers@velkor.invalid>" CACHE STRING
    "Maintainer field of the Debian packages (name <address>)")
set(CPACK_PACKAGE_CONTACT "${VELKOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velkor library and Dorvane configuration tool for body-worn video recorders")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds libvelkor.so.1 of the package built beside.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/variants/standard)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(velkor_debian_long "The Velkor library reaches a body-worn video recorder attached by USB
through the Android Debug Bridge: login, the personnel record, the clock,
U-disk mode, status and raw messages, through a plain C interface.")

# lib
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libvelkor1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIB_DESCRIPTION "library for body-worn video recorders
${velkor_debian_long}

This package holds the standard build and, in their own folders, the
time-zone and early builds.")
# The three builds share one SONAME: one shlibs line, written here.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/shlibs
  "libvelkor ${PROJECT_VERSION_MAJOR} libvelkor1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/lib/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
  "${CMAKE_CURRENT_BINARY_DIR}/debian/lib/shlibs;${CMAKE_CURRENT_BINARY_DIR}/debian/lib/triggers")

# dev
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvelkor-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS lib)
set(CPACK_COMPONENT_DEV_DESCRIPTION "library for body-worn video recorders - development files
${velkor_debian_long}

This package holds the header, the CMake package (find_package(velkor)
with velkor::velkor, velkor::timezone and velkor::early) and the
pkg-config file.")

# dorvane
set(CPACK_DEBIAN_DORVANE_PACKAGE_NAME dorvane)
set(CPACK_DEBIAN_DORVANE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DORVANE_PACKAGE_DEPENDS adb)
set(CPACK_COMPONENT_DORVANE_DEPENDS lib)
set(CPACK_COMPONENT_DORVANE_DESCRIPTION "configuration tool for body-worn video recorders
Dorvane logs in to a body-worn video recorder attached by USB, sets its
clock, switches it to U-disk mode, changes its password and reads and
writes its personnel record. Its texts are Chinese or English.")

# sim
set(CPACK_DEBIAN_SIM_PACKAGE_NAME recorder-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_SIM_DESCRIPTION "simulated body-worn video recorder
recorder-sim answers the recorder's JSON command service over TCP, and can
appear as a device to adb, so that programs using the Velkor library can
be tried and tested without a recorder.")

# velkorctl
set(CPACK_DEBIAN_VELKORCTL_PACKAGE_NAME velkorctl)
set(CPACK_DEBIAN_VELKORCTL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_VELKORCTL_PACKAGE_DEPENDS adb)
set(CPACK_COMPONENT_VELKORCTL_DEPENDS lib)
set(CPACK_COMPONENT_VELKORCTL_DESCRIPTION "command-line configuration of body-worn video recorders
velkorctl configures every attached body-worn video recorder at once
from the command line and keeps a history of what it changed.")

# /usr/share/doc/<package>/copyright and changelog.gz, as Debian asks of
# every package. The copyright file is Debian's machine-readable format
# (Apache-2.0, pointing to /usr/share/common-licenses/Apache-2.0 rather than
# carrying the text, as lintian wants); its contact is the maintainer
# setting above, so no address is written into the source. No third-party
# file is installed (JsonCpp is Debian's shared library; SimpleIni, asio and
# CLI11 are Debian's headers), so the one "Files: *" paragraph covers all.
find_program(VELKOR_GZIP gzip REQUIRED)
# Only global names inside: velkorctl's call runs deferred, in the top
# directory's scope.
function(velkor_debian_docs component package)
  set(doc ${CMAKE_BINARY_DIR}/packaging/debian/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${doc}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${doc}/changelog @ONLY)
  execute_process(COMMAND ${VELKOR_GZIP} -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${doc}/copyright ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()
set(velkor_components lib dev dorvane sim)
set(velkor_packages libvelkor1 libvelkor-dev dorvane recorder-sim)
foreach(component package IN ZIP_LISTS velkor_components velkor_packages)
  velkor_debian_docs(${component} ${package})
endforeach()

# Named here, velkorctl too: CPack would take only the components whose
# install rules are read by now, and velkorctl's comes later (cli/).
set(CPACK_COMPONENTS_ALL ${velkor_components} velkorctl)
include(CPack)
