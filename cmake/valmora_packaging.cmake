# Installation and the Debian package.
#
#   cmake --install BUILD --prefix DIR   the server in DIR/bin; README,
#                                        licence, OpenRPC description and the
#                                        Python client in DIR/share/doc/valmora
#   cpack -G DEB  (in BUILD)             valmora_<version>_amd64.deb

install(FILES README.md LICENSE openrpc.json examples/python/valmora_client.py
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What Debian wants beside the documents: the licence as "copyright" and the
# packaging changelog, compressed. They go into the package only (an install
# component of their own that a plain install leaves out).
set(valmora_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${valmora_debian_dir}/changelog)
execute_process(
  COMMAND gzip -9 -n -c ${valmora_debian_dir}/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz
  RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${valmora_debian_dir}/changelog")
endif()
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian_package EXCLUDE_FROM_ALL)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright
  COMPONENT debian_package EXCLUDE_FROM_ALL)

set(VALMORA_PACKAGE_MAINTAINER "valmora maintainers <maintainers@valmora.io>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME valmora)
set(CPACK_PACKAGE_VENDOR "the valmora developers")
set(CPACK_PACKAGE_CONTACT "${VALMORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JSON-RPC server for a retail price service's REST API")
set(CPACK_PACKAGE_DESCRIPTION
  "valmora_rpc_server speaks JSON-RPC 2.0 over standard input and output, one
request per line and one response per line, and answers from a retail price
service's HTTPS REST API: the API's version, its vendor branches, and today's
product prices at chosen branches, sorted and paged. The base URI, time-outs,
proxy and endpoint paths are set through VALMORA_* environment variables.
valmora_mcp_server offers the same three methods as tools of a Model Context
Protocol server on standard input and output, for AI assistants and editors.
Where the build includes it, valmora_local_price_api is a local stand-in for
the price service, served over HTTPS with a throw-away CA, to try clients
against.")
set(CPACK_STRIP_FILES ON)
# The plain install plus the package-only component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_package;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VALMORA_PACKAGE_MAINTAINER}")
# Depends is computed from the libraries the programs link (dpkg-shlibdeps),
# and names the system's CAs, which TLS checks the price API against unless
# SSL_CERT_FILE or SSL_CERT_DIR says otherwise.
set(CPACK_DEBIAN_PACKAGE_DEPENDS ca-certificates)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# The package test builds the package from this tree, unpacks it and runs the
# unpacked server against the unpacked local price API; in a build with
# Debian's hardening flags it checks that the programs carry them. A sanitizer
# build is no product, so it is not packaged.
if(BUILD_TESTING AND NOT VALMORA_SANITIZE AND TARGET valmora_local_price_api)
  set(package_test_options)
  if(VALMORA_DEBIAN_HARDENING)
    set(package_test_options --hardened)
  endif()
  add_test(NAME debian_package
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/test_debian_package.sh
      ${PROJECT_BINARY_DIR} ${valmora_debian_dir}/changelog ${package_test_options})
endif()
