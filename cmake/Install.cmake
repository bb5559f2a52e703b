# What `cmake --install` puts where, as a Linux distribution ships a program:
# each file belongs to one component, and each component becomes one Debian
# package (cmake/Package.cmake). Included after every target exists.
include(GNUInstallDirs)

set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(MAINTAINER "Brevik and Kovra maintainers <maintainers@users.noreply.c-seed-3a03f172.example>"
  CACHE STRING "Who the packages name as their maintainer")
# AppStream wants a reverse-DNS component id; the desktop files keep the
# programs' own names (brevik.desktop, kovra.desktop).
set(APPSTREAM_ID_PREFIX "org.lancameratools" CACHE STRING "Reverse-DNS prefix of the AppStream ids")

# libKovra is a plug-in behind Kovra.h, not a public library: it lives in a
# private folder and keeps its unversioned SONAME, so a user may drop in
# another library that speaks Kovra.h. kovra finds it relative to itself, so
# an installed tree still runs after a move; as a RUNPATH (not an RPATH) it
# leaves LD_LIBRARY_PATH in charge.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(KOVRA_LIBRARY_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/kovra)
else()
  set(KOVRA_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/kovra)
endif()
file(RELATIVE_PATH kovra_to_library /root/${CMAKE_INSTALL_BINDIR} /root/${KOVRA_LIBRARY_DIR})
set_target_properties(kovra PROPERTIES INSTALL_RPATH "\$ORIGIN/${kovra_to_library}")
target_link_options(kovra PRIVATE -Wl,--enable-new-dtags)

install(TARGETS brevik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT brevik)
install(TARGETS kovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kovra)
install(TARGETS Kovra LIBRARY DESTINATION ${KOVRA_LIBRARY_DIR} COMPONENT kovra)
install(TARGETS devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devsim)
install(FILES ${PROJECT_SOURCE_DIR}/searchlib/include/Kovra.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kovra COMPONENT kovra-dev)

# Each package's copyright file is the licence; its changelog is the
# release's entry, gzipped as Debian ships it.
find_program(GZIP_PROGRAM gzip REQUIRED)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)
else()
  # The date of the commit built, so two builds of one commit are the same.
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
  if(git_failed OR NOT commit_time)
    string(TIMESTAMP commit_time "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

set(doc_outputs)
foreach(PACKAGE brevik kovra devsim kovra-dev)
  set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc/${PACKAGE})
  configure_file(${PACKAGING_DIR}/debian/changelog.in ${doc_dir}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${doc_dir}/changelog
    DEPENDS ${doc_dir}/changelog VERBATIM)
  list(APPEND doc_outputs ${doc_dir}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE}
    RENAME copyright COMPONENT ${PACKAGE})
  install(FILES ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE}
    COMPONENT ${PACKAGE})
endforeach()
add_custom_target(package_docs ALL DEPENDS ${doc_outputs})

# Man pages from each program's own --help (help2man), so they never drift
# from it; each command's help becomes a section of its program's page.
# Sanitizer and fuzzing trees are never installed, and their programs are not
# run at build time.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM AND NOT SANITIZE AND NOT BUILD_FUZZ)
  set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  set(man_outputs)
  function(add_man_page program description)
    add_custom_command(OUTPUT ${man_dir}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND bash ${PACKAGING_DIR}/man/manpage.sh $<TARGET_FILE:${program}> ${description}
        ${man_dir}/${program}.1.gz ${ARGN}
      DEPENDS ${program} ${PACKAGING_DIR}/man/manpage.sh
      COMMENT "Man page ${program}.1" VERBATIM)
    install(FILES ${man_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT ${program})
    set(man_outputs ${man_outputs} ${man_dir}/${program}.1.gz PARENT_SCOPE)
  endfunction()
  add_man_page(brevik "find and set up IP cameras and recorders on the LAN" scan set)
  add_man_page(kovra "find and set up ONVIF cameras on the LAN" search setup)
  add_man_page(devsim "simulate IP cameras and recorders for brevik and kovra")
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
elseif(NOT HELP2MAN_PROGRAM)
  message(STATUS "help2man not found: no man pages (apt-get install help2man)")
endif()

# Shell completion and firewall profiles (installed, never enabled). Under
# /usr the ufw profiles go to /etc, where ufw reads them; under any other
# prefix they stay inside it, so that an install never writes outside it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(ufw_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ufw/applications.d)
else()
  set(ufw_dir ${CMAKE_INSTALL_SYSCONFDIR}/ufw/applications.d)
endif()
foreach(program brevik kovra)
  install(FILES ${PACKAGING_DIR}/completions/camera-tools.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program}
    COMPONENT ${program})
  install(FILES ${PACKAGING_DIR}/firewall/ufw/${program}
    DESTINATION ${ufw_dir} COMPONENT ${program})
  install(FILES ${PACKAGING_DIR}/firewall/firewalld/${program}.xml
    DESTINATION lib/firewalld/services COMPONENT ${program})
endforeach()

# The desktop side: menu entries, theme icons drawn from the one SVG asset
# the dialogs also draw from, and AppStream metainfo.
if(BUILD_GUI)
  add_subdirectory(tools/iconrender)
  set(icon_sizes 16 32 48 64 128 256)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(icon_outputs)
  foreach(program brevik kovra)
    set(pngs)
    foreach(size IN LISTS icon_sizes)
      list(APPEND pngs ${icon_dir}/${size}x${size}/apps/${program}.png)
      install(FILES ${icon_dir}/${size}x${size}/apps/${program}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT ${program})
    endforeach()
    add_custom_command(OUTPUT ${pngs}
      COMMAND iconrender ${PACKAGING_DIR}/icons/${program}.svg ${icon_dir} ${program} ${icon_sizes}
      DEPENDS iconrender ${PACKAGING_DIR}/icons/${program}.svg
      COMMENT "Theme icons of ${program}" VERBATIM)
    list(APPEND icon_outputs ${pngs})
    install(FILES ${PACKAGING_DIR}/icons/${program}.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${program})

    install(FILES ${PACKAGING_DIR}/desktop/${program}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${program})
    set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/metainfo/${APPSTREAM_ID_PREFIX}.${program}.metainfo.xml)
    configure_file(${PACKAGING_DIR}/metainfo/${program}.metainfo.xml.in ${metainfo} @ONLY)
    install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${program})
  endforeach()
  add_custom_target(theme_icons ALL DEPENDS ${icon_outputs})
endif()
