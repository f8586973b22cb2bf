# Installing the program as a Linux desktop program (cmake --install, or a Debian package through CPack):
# the executable, its menu entry (which also registers the klangbro-companion: links), the icons in the
# hicolor theme, the AppStream metainfo, a manual page and the Debian documentation files.
if(NOT TARGET klangbro-companion OR WIN32)
  return()
endif()

include(GNUInstallDirs)
set(klangbro_app_id com.klangbro.companion)
set(klangbro_linux ${CMAKE_SOURCE_DIR}/config/linux)
set(klangbro_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/klangbro-companion)

# The program as shipped: stripped, its debugging data split off into shipped/klangbro-companion.debug.
install(PROGRAMS ${KLANGBRO_SHIPPED_DIR}/klangbro-companion DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its window, loaded once the bridge serves: stripped in the same way. The folder below the program's own keeps
# CPack from treating it as a shared library of the system's (no ldconfig scripts for a module nobody links).
install(FILES ${KLANGBRO_SHIPPED_DIR}/klangbro-companion-window.so DESTINATION lib/klangbro-companion/window)
install(FILES ${klangbro_linux}/${klangbro_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${klangbro_linux}/${klangbro_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 256)
  install(FILES ${CMAKE_SOURCE_DIR}/config/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${klangbro_app_id}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/config/icons/brand.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${klangbro_app_id}.svg)

# Debian keeps manual pages and changelogs compressed, made reproducibly (no name or time in the header).
find_program(GZIP gzip REQUIRED)
set(klangbro_packed ${CMAKE_BINARY_DIR}/packed)
function(klangbro_gzip source output)
  add_custom_command(OUTPUT ${klangbro_packed}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${klangbro_packed}
    COMMAND ${GZIP} -9nc ${source} > ${klangbro_packed}/${output}
    DEPENDS ${source} VERBATIM)
endfunction()
klangbro_gzip(${klangbro_linux}/klangbro-companion.1 klangbro-companion.1.gz)
klangbro_gzip(${klangbro_linux}/changelog changelog.gz)
add_custom_target(klangbro_packed_docs ALL
  DEPENDS ${klangbro_packed}/klangbro-companion.1.gz ${klangbro_packed}/changelog.gz)
# Building the program alone (scripts/run) must leave everything that the install and CPack take.
add_dependencies(klangbro-companion klangbro_packed_docs)
install(FILES ${klangbro_packed}/klangbro-companion.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${klangbro_packed}/changelog.gz ${klangbro_linux}/copyright DESTINATION ${klangbro_doc_dir})

# The Debian package: dependencies from the shared libraries the executable links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME klangbro-companion)
set(CPACK_PACKAGE_VENDOR Klangbro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Klangbro <companion@klangbro.se>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Klangbro <companion@klangbro.se>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://klangbro.se/sv/sounds/program)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window opens the backups folder in the file manager through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "changes the sounds of GTA V together with the Klangbro site
Klangbro for your computer works beside the sound editor on klangbro.se.
It finds the game folder, looks through the game's two sound archives for
the sound containers stored in plain, and lets the paired site read a
container and write a replacement in place, never longer than the old one.
It keeps an original copy and dated backups, restores the original and
proves it by its SHA-256 hash.")
include(CPack)
