# The Debian package: "cmake --build <build> --target package" writes
# kontrollziele_<version>_<arch>.deb into the build folder. It holds the install layout
# under /opt/kontrollziele and, in the component "system_integration" that a plain
# "cmake --install" leaves out, what ties it into the system: the menu entry, the icon,
# the two programs on the PATH, and the package's documentation.

set(USER_EXPORT_PACKAGE_PREFIX /opt/kontrollziele)
set(USER_EXPORT_PACKAGE_MAINTAINER "Kontrollziele maintainers <maintainers@users.noreply.c-seed-c16b26bf.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(package_source ${CMAKE_CURRENT_LIST_DIR}/debian)
set(package_work ${CMAKE_BINARY_DIR}/debian-package)

# The menu entry and the icon where desktops look for them; the entry starts the
# program by its absolute path and takes the icon by its name in the icon theme.
install(CODE "set(DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/user_export.desktop.in\")
set(DESKTOP_WORK \"${package_work}\")
set(DESKTOP_ICON_NAME user_export)
set(DESKTOP_DESTINATION /usr/share/applications)"
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake COMPONENT system_integration EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/user_export.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
        COMPONENT system_integration EXCLUDE_FROM_ALL)

# The links name the programs in the prefix, where they find their settings and mapping:
# they resolve their own location through the link.
foreach(program user_export user_export_batch)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${program}\" \"\$ENV{DESTDIR}/usr/bin/${program}\" SYMBOLIC)"
          COMPONENT system_integration EXCLUDE_FROM_ALL)
endforeach()

# A new version gets its changelog entry first.
file(STRINGS ${package_source}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^kontrollziele \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "${package_source}/changelog: the first entry is not version ${PROJECT_VERSION}")
endif()

# Debian's documentation files: the copyright, the changelog compressed as policy asks
# (gzip -9n, so the same bytes every time), and the lintian overrides with their reasons.
install(FILES ${package_source}/copyright DESTINATION /usr/share/doc/kontrollziele
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(CODE "file(MAKE_DIRECTORY \"${package_work}\")
execute_process(COMMAND gzip -9n -c \"${package_source}/changelog\"
                OUTPUT_FILE \"${package_work}/changelog.gz\" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION /usr/share/doc/kontrollziele TYPE FILE FILES \"${package_work}/changelog.gz\")"
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(FILES ${package_source}/lintian-overrides DESTINATION /usr/share/lintian/overrides RENAME kontrollziele
        COMPONENT system_integration EXCLUDE_FROM_ALL)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE package_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT package_architecture)
  set(package_architecture amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kontrollziele)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${USER_EXPORT_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
# One package of both components.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified system_integration)
set(CPACK_DEBIAN_FILE_NAME kontrollziele_${PROJECT_VERSION}_${package_architecture}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${package_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${USER_EXPORT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries from the programs themselves; Qt's German texts are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# The window's fonts: its texts, and the camera on the photo button.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-color-emoji")
# The first line is the synopsis; CPack indents the rest and marks the empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "export surveyed control targets from the cloud
Kontrollziele - Benutzer Export signs in to a Firebase cloud project, lists
the user's projects of measured control targets and exports one or all of
them as a fixed-width text report or as CSV, in m, cm or mm, with standard or
RealityCapture IDs. It shows and downloads the projects' scan photos.
user_export_batch writes the same exports from the command line.

Deutsch: Kontrollziele - Benutzer Export meldet sich bei einem
Firebase-Cloud-Projekt an, listet die Projekte mit eingemessenen
Kontrollzielen und exportiert sie als Textbericht mit festen Spalten oder als
CSV, in m, cm oder mm, mit Standard- oder RealityCapture-IDs; es zeigt die
Scan-Fotos der Projekte und laedt sie herunter. user_export_batch schreibt
dieselben Exporte von der Befehlszeile aus.

The settings file /opt/kontrollziele/user_export.ini is written by the
administrator from the template user_export.ini.example beside it.")
include(CPack)
