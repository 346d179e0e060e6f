# The Debian package: CPack's DEB generator over the install target.
# ./package.sh builds it for amd64 and armhf; its Depends come from the
# shared libraries the program links, through dpkg-shlibdeps.

include(GNUInstallDirs)

set(KOLVANE_MAINTAINER "Kolvane maintainers <kolvane@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

# The changelog's newest entry names the version the package carries.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kolvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for version ${PROJECT_VERSION}")
endif()

# Debian keeps a package's changelog compressed, without a name or a time
# in the gzip header, so the same text gives the same bytes.
find_program(KOLVANE_GZIP gzip REQUIRED)
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${KOLVANE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(kolvane_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kolvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvane)
set(CPACK_PACKAGE_VENDOR "Kolvane")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOLVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[graphical serial terminal for devices on a serial line
Kolvane talks to one device over a serial line in a window of its own. It
shows an 80x24 VT/ANSI text screen with a pixel graphics layer the device
draws on, moves BASIC program files to and from the device by XModem,
pastes text at a pace the device keeps up with, and logs what it receives.]=])

# A cross-build packages for its target: the architecture from the cross
# compiler's system type, and dpkg-shlibdeps told to read the libraries
# and package data of that architecture rather than the machine's own.
# dpkg-architecture comes with dpkg-dev, which package.sh installs; a build
# for the tests alone does without it.
find_program(KOLVANE_DPKG_ARCHITECTURE dpkg-architecture)
if(CMAKE_CROSSCOMPILING AND KOLVANE_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${KOLVANE_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
  set(cpack_env ${PROJECT_BINARY_DIR}/packaging/cpack_environment.cmake)
  file(WRITE ${cpack_env} "set(ENV{DEB_HOST_ARCH} \"${deb_arch}\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${cpack_env})
endif()

include(CPack)
