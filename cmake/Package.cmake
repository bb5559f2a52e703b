# Debian packages from the components of cmake/Install.cmake (`cpack -G DEB`,
# which `./run package` runs on a Release build installed under /usr):
#   brevik     the scanner
#   kovra      the finder and its search library libKovra.so
#   devsim     the device simulator
#   kovra-dev  Kovra.h, for writing another search library
# Dependencies come from dpkg-shlibdeps. Nothing runs as root and no
# capability is set: the tools need neither.
set(CPACK_PACKAGE_NAME lan-camera-tools)
# Each package's description below starts with its own synopsis line; an
# empty project summary keeps CPack from putting the project's in front.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL brevik kovra devsim kovra-dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kovra's libKovra.so is private to it: dpkg-shlibdeps finds it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${KOVRA_LIBRARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_BREVIK_PACKAGE_NAME brevik)
set(CPACK_DEBIAN_KOVRA_PACKAGE_NAME kovra)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME devsim)
set(CPACK_DEBIAN_KOVRA-DEV_PACKAGE_NAME kovra-dev)
set(CPACK_DEBIAN_KOVRA-DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_KOVRA-DEV_PACKAGE_SECTION libdevel)

# The dialogs open through Qt's platform plug-ins; the fonts they are drawn
# with are recommended, as a missing face only falls back to another.
set(CPACK_DEBIAN_BREVIK_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_KOVRA_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_BREVIK_PACKAGE_RECOMMENDS "fonts-liberation, fonts-arphic-uming, fonts-dejavu-core")
set(CPACK_DEBIAN_KOVRA_PACKAGE_RECOMMENDS "fonts-liberation, fonts-crosextra-carlito, fonts-arphic-uming")
if(NOT BUILD_GUI)
  unset(CPACK_DEBIAN_BREVIK_PACKAGE_DEPENDS)
  unset(CPACK_DEBIAN_KOVRA_PACKAGE_DEPENDS)
endif()

# The ufw profiles live in /etc: conffiles, so a user's edits survive upgrades.
if(ufw_dir MATCHES "^/")
  foreach(program brevik kovra)
    string(TOUPPER ${program} upper)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/${program}/conffiles "${ufw_dir}/${program}\n")
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/${program}/conffiles)
  endforeach()
endif()

set(CPACK_COMPONENT_BREVIK_DESCRIPTION
"IP camera and recorder scanner for two broadcast protocols
brevik finds the IP cameras and video recorders of two device families on
the local network by their UDP broadcast protocols (ports 4022 and 4000),
shows each one's network settings and changes them: device name, static
address or DHCP, subnet mask, gateway, DNS servers and HTTP port.

It opens a Qt dialog, or runs without one for scripts: 'brevik scan' lists
the devices as a table, CSV or JSON, and 'brevik set' changes one device
and checks that it took the new settings.")
set(CPACK_COMPONENT_KOVRA_DESCRIPTION
"ONVIF camera finder and setup tool
kovra finds the ONVIF cameras on the local network (WS-Discovery and the
ONVIF device service), lists their names, locations, addresses, MAC
addresses and firmware versions, and sets up one device's name, location,
HTTP and RTSP ports, IP address, subnet mask, gateway and DNS servers.

It opens a Qt dialog, or runs without one for scripts ('kovra search',
'kovra setup'). Its search library, libKovra.so, is a plug-in behind the C
interface of the kovra-dev package.")
set(CPACK_COMPONENT_DEVSIM_DESCRIPTION
"simulator of IP cameras and recorders for brevik and kovra
devsim plays any number of network cameras and recorders of both broadcast
families that brevik speaks and of ONVIF cameras that kovra finds, with
modify and setup behaviour, reboots and faulty devices, for demonstrations
and tests. Run it in a private network namespace: it broadcasts.")
set(CPACK_COMPONENT_KOVRA-DEV_DESCRIPTION
"C interface of kovra's search library
Kovra.h declares the four functions and two completions through which
kovra drives its search library, and the device record they exchange.
Write a library that exports them, name it libKovra.so, and kovra uses it
in place of its own (through LD_LIBRARY_PATH or in its private folder).")

include(CPack)
