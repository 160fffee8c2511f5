# Run by CPack while it stages the package (CPACK_INSTALL_SCRIPTS): the system-wide settings,
# /etc/lumora/lumora.conf, the same as the build's own default. Only the package has this file;
# an install into a prefix (cmake --install) leaves /etc alone. (file(INSTALL) puts an absolute
# destination under the staging folder, $DESTDIR.)
file(INSTALL "@LUMORA_SETTINGS@" DESTINATION /etc/lumora)
