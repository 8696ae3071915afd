# Installation and packages: the programs into bin/, the window programs' desktop entries and
# icon, the converter's man page; CPack makes a Debian package on Linux and a zip of the
# converter from the Windows (MinGW-w64) build.
include(GNUInstallDirs)

install(TARGETS zelvane-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/man/zelvane-convert.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(ZELVANE_GUI)
  install(TARGETS Zelvane_3_component Zelvane_Gradiometer
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvane-three-component.desktop
                  ${PROJECT_SOURCE_DIR}/packaging/zelvane-gradiometer.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvane.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()

set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VENDOR "Zelvane")
set(CPACK_PACKAGE_CONTACT "Zelvane maintainers <zelvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Survey-log converter for a twelve-sensor magnetometer cart")
set(CPACK_PACKAGE_DESCRIPTION
    "Converts the survey logs of a twelve-sensor magnetometer cart (three-component or\n\
gradiometer) into point files positioned by GPS and by encoder: the command-line\n\
converter zelvane-convert and, where built, the window programs Zelvane_3_component\n\
and Zelvane_Gradiometer.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zelvane-convert-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/zelvane")
  # The library dependencies are read off the programs by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What the programs load or read at run time, which dpkg-shlibdeps cannot see: Qt's
  # platform plugin, GMT's shared settings (a GMT session does not start without them).
  set(zelvane_runtime_depends)
  if(ZELVANE_GUI)
    list(APPEND zelvane_runtime_depends qt6-qpa-plugins)
  endif()
  if(ZELVANE_SURFACE)
    list(APPEND zelvane_runtime_depends gmt-common)
  endif()
  list(JOIN zelvane_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
include(CPack)
