# Run by CPack after it built the package (CPACK_POST_BUILD_SCRIPTS). CPack gives a package with
# a shared library under /usr/lib maintainer scripts that call ldconfig; liblumora-app.so is
# private to /usr/bin/lumora and not on the loader's path, so the package is rebuilt without
# the generated postinst (its own postrm stays).
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${tree}/DEBIAN/postinst")
  file(REMOVE "${deb}")
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
