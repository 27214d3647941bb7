# Install rules and the two release bundles: a Debian package from the native
# build (cpack -G DEB) and a zip from the Windows build (cpack -G ZIP).
# scripts/package.sh makes both.
include(GNUInstallDirs)

set(KRV_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(KRV_STAGE ${CMAKE_BINARY_DIR}/package-stage)
file(MAKE_DIRECTORY ${KRV_STAGE})

# The licence texts of what the programs carry: taken from the Debian
# packages the build used, so they match the very libraries linked in.
function(krv_stage_licence name debian_package)
  set(source /usr/share/doc/${debian_package}/copyright)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Licence text ${source} missing: is ${debian_package} installed?")
  endif()
  configure_file(${source} ${KRV_STAGE}/licences/${name}.txt COPYONLY)
endfunction()

if(WIN32)
  # The zip is flat: the programs, a Windows readme with CRLF line ends and
  # the licences of the statically linked runtime.
  install(TARGETS krvreader krvpack RUNTIME DESTINATION .)
  configure_file(${KRV_PACKAGING_DIR}/README-windows.txt ${KRV_STAGE}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${KRV_STAGE}/README.txt DESTINATION .)
  krv_stage_licence(zlib libz-mingw-w64)
  krv_stage_licence(mingw-w64-runtime-and-winpthreads mingw-w64-x86-64-dev)
  krv_stage_licence(gcc-runtime-libraries gcc-mingw-w64-base)
  if(KRV_INFLATE STREQUAL "isal")
    # Built from the source of the same Debian release as libisal2.
    krv_stage_licence(isa-l libisal2)
  endif()
  install(DIRECTORY ${KRV_STAGE}/licences/ DESTINATION licences)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME krvreader-${PROJECT_VERSION}-win64)
else()
  install(TARGETS krvreader krvpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages go compressed, without a time stamp in the gzip header, so
  # that two builds give the same bytes.
  find_program(KRV_GZIP gzip REQUIRED)
  set(KRV_MAN_PAGES)
  foreach(page krvreader.1 krvpack.1)
    add_custom_command(
      OUTPUT ${KRV_STAGE}/${page}.gz
      COMMAND ${KRV_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page} > ${KRV_STAGE}/${page}.gz
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}
      VERBATIM)
    list(APPEND KRV_MAN_PAGES ${KRV_STAGE}/${page}.gz)
  endforeach()
  add_custom_command(
    OUTPUT ${KRV_STAGE}/changelog.gz
    COMMAND ${KRV_GZIP} -9 -n -c ${KRV_PACKAGING_DIR}/changelog > ${KRV_STAGE}/changelog.gz
    DEPENDS ${KRV_PACKAGING_DIR}/changelog
    VERBATIM)
  add_custom_target(krv_package_files ALL DEPENDS ${KRV_MAN_PAGES} ${KRV_STAGE}/changelog.gz)
  install(FILES ${KRV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # share/doc/krvreader: the readme, the changelog, and a copyright file that
  # carries the licence of the one library linked in besides the C and C++
  # runtimes (which are the system's own).
  krv_stage_licence(zlib zlib1g)
  file(READ ${KRV_PACKAGING_DIR}/copyright KRV_COPYRIGHT)
  file(READ ${KRV_STAGE}/licences/zlib.txt KRV_ZLIB_COPYRIGHT)
  set(KRV_COPYRIGHT
      "${KRV_COPYRIGHT}\nzlib, linked in (from its Debian package's copyright file):\n\n${KRV_ZLIB_COPYRIGHT}")
  if(KRV_INFLATE STREQUAL "isal")
    krv_stage_licence(isa-l libisal2)
    file(READ ${KRV_STAGE}/licences/isa-l.txt KRV_ISAL_COPYRIGHT)
    set(KRV_COPYRIGHT
        "${KRV_COPYRIGHT}\nISA-L, linked in (from its Debian package's copyright file):\n\n${KRV_ISAL_COPYRIGHT}")
  endif()
  file(WRITE ${KRV_STAGE}/copyright "${KRV_COPYRIGHT}")
  install(FILES README.md ${KRV_STAGE}/copyright ${KRV_STAGE}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://krvreader.example.org/")
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME krvreader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The krvreader developers")
set(CPACK_PACKAGE_CONTACT "krvreader developers <krvreader@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "krvreader developers <krvreader@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for passphrase-protected Orvane Server archives")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "krvreader checks an archive's passphrase, decrypts and decompresses its
payload and writes the directories and files it holds; a failed run is
undone. It asks on the terminal for the passphrase and before replacing a
file. krvpack writes such archives.")
include(CPack)
