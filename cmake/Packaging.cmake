# Debian packages (scripts/package.sh): `dorv` (the program, its Python
# packages for Debian's python3, completions and manual pages) and
# `dorv-desktop` (the application, depending on `dorv`). Install components
# map to packages through two groups; the libraries we link are found by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Dorv developers <dorv@dorv.org>")
set(CPACK_PACKAGE_VENDOR "Dorv")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL program)
if(DORV_BUILD_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python_packages)
endif()
if(DORV_BUILD_DESKTOP)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DORV_PACKAGE_NAME dorv)
# The extension modules are built for this one Python version, and scripts
# run as `python SCRIPT`: python-is-python3 makes that Debian's python3.
if(DORV_BUILD_PYTHON)
  math(EXPR dorv_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_DORV_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${dorv_python_next}), python-is-python3")
endif()
# Byte-compiled on installation and cleaned before removal, as dh_python3 does.
set(CPACK_DEBIAN_DORV_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/dorv/postinst;${PROJECT_SOURCE_DIR}/packaging/dorv/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DORV_DESCRIPTION "organise a local data project and run its analysis
Dorv keeps a data project as an ordinary folder tree of Containers and
Assets described by small JSON files, and runs Python analysis scripts
over it bottom-up. This package holds the dorv command, the Python
packages dorv and dorv_cli for python3, shell completions and manual pages.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME dorv-desktop)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "dorv (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "desktop application for Dorv data projects
A Qt window over a Dorv project: the Container tree, forms for its
resources, bulk edits, data previews and analysis runs with their status.")

# What Debian asks of every package: its copyright and changelog.
string(TIMESTAMP dorv_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(package dorv dorv-desktop)
  set(date "${dorv_changelog_date}")
  configure_file(packaging/changelog.in "${PROJECT_BINARY_DIR}/packaging/${package}/changelog" @ONLY)
  execute_process(COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/packaging/${package}/changelog" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/dorv/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT program)
if(DORV_BUILD_DESKTOP)
  install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/dorv-desktop/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/dorv-desktop" COMPONENT desktop)
endif()

include(CPack)
cpack_add_component_group(dorv)
cpack_add_component_group(desktop)
cpack_add_component(program GROUP dorv)
cpack_add_component(python_packages GROUP dorv)
cpack_add_component(desktop GROUP desktop)
