# The Debian package, from the install rules: `make deb` (cpack -G DEB in the build folder).
# The dependencies come from the shared libraries the program and its modules link
# (dpkg-shlibdeps), never from a list kept by hand.
set(CPACK_GENERATOR DEB)
# A package is made from what the build has made (make deb builds first): cpack, and the
# package test running beside the other suites, must never rebuild the tree under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME tessellon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessellon maintainers <maintainers@tessellon.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture book of mathematical iteration on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tessellon is a picture book first written for a DOS PC with an EGA or VGA
display, rebuilt whole on an emulated PC of its own. After an opening picture
with a tune on the PC speaker and a title screen with a strange attractor, a
menu of pictures leads to eight demonstrations drawn step by step: the Cantor
set, Zeno's race, superellipses, a staircase of blocks, the golden rectangle,
a sequence puzzle, midpoint polygons and the Hilbert curve.

The book runs in a window with sound, or headless and deterministic, writing
snapshots, sound, videos, event logs and key recordings. The package also
holds gxl, the tool that lists, extracts, verifies and packs the picture
library.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The desktop entry is written with the package's prefix, which only a staged install
# (DESTDIR) passes to the install rules as the prefix itself.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The modules are dlopen()ed by path from a private folder, never found through the
# loader's cache: naming the maintainer scripts (none of which exists) keeps CPack from
# writing ldconfig calls for them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/no-scripts/postinst
  ${CMAKE_BINARY_DIR}/debian/no-scripts/postrm)

# What Debian asks of every package: the copyright, a changelog of the native package's
# versions, and the lintian tags this package carries on purpose (each explained in the
# README).
string(TIMESTAMP TESS_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog
  @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(tess_debian_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessellon)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tessellon)

include(CPack)
