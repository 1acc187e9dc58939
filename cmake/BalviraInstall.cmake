# Where each part of Balvira goes on `cmake --install` (and so in the Debian packages). Each
# program's rule waits for its target, so a program that is not built installs nothing. Two
# components, one per package: `servico` (headless: the service, balvira-cli, balvira-sim) and
# `janela` (the window, its menu entry and icon).

include(GNUInstallDirs)

set(BALVIRA_SITE "https://balvira.example" CACHE STRING
    "Address where the project and its screenshots (docs/*.png) are published")
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)

# systemd's own folders under /usr; relative ones (under the prefix) anywhere else.
set(_unidades lib/systemd/system)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_get_variable(_unidades_systemd systemd systemdsystemunitdir)
    if(_unidades_systemd)
      set(_unidades ${_unidades_systemd})
    endif()
  endif()
endif()

# The programs, and one target that builds just them and their pages (the packages need no
# tests).
add_custom_target(balvira_instalaveis)
foreach(programa balvira-cli balvira-service balvira-sim)
  if(TARGET ${programa})
    install(TARGETS ${programa} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servico)
    add_dependencies(balvira_instalaveis ${programa})
  endif()
endforeach()

# The service's user and the folders it and the window share, created at install time.
install(FILES ${_pkg}/balvira.sysusers DESTINATION lib/sysusers.d RENAME balvira.conf
        COMPONENT servico)
install(FILES ${_pkg}/balvira.tmpfiles DESTINATION lib/tmpfiles.d RENAME balvira.conf
        COMPONENT servico)
# The unit is the service's own file; a .in beside it would get the install paths filled in.
set(_servico ${_pkg}/balvira-service.service)
if(TARGET balvira-service AND EXISTS ${_servico}.in)
  configure_file(${_servico}.in ${CMAKE_CURRENT_BINARY_DIR}/balvira-service.service @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/balvira-service.service DESTINATION ${_unidades} COMPONENT servico)
elseif(TARGET balvira-service AND EXISTS ${_servico})
  install(FILES ${_servico} DESTINATION ${_unidades} COMPONENT servico)
endif()

set(_completar ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${_pkg}/balvira.bash-completion DESTINATION ${_completar} RENAME balvira-cli
        COMPONENT servico)
install(CODE "file(CREATE_LINK balvira-cli \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_completar}/balvira-sim\" SYMBOLIC)"
        COMPONENT servico)

# The window: under the name a shell user types, with its menu entry, icon and metainfo.
if(TARGET Balvira)
  install(PROGRAMS $<TARGET_FILE:Balvira> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME balvira
          COMPONENT janela)
  add_dependencies(balvira_instalaveis Balvira)
  install(FILES ${_pkg}/br.com.balvira.Balvira.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT janela)
  install(FILES ${_pkg}/balvira.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT janela)
  configure_file(${_pkg}/br.com.balvira.Balvira.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/br.com.balvira.Balvira.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/br.com.balvira.Balvira.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT janela)
endif()

# Manual pages: written in scdoc, turned into roff by the build.
find_program(SCDOC_PROGRAM scdoc)
if(SCDOC_PROGRAM)
  file(GLOB _paginas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.scd)
  set(_roff "")
  foreach(fonte ${_paginas})
    get_filename_component(pagina ${fonte} NAME_WLE)   # balvira-cli.1
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" secao ${pagina})
    string(REGEX REPLACE "\\.[0-9]$" "" programa ${pagina})
    set(componente servico)
    if(programa STREQUAL "balvira")
      set(programa Balvira)
      set(componente janela)
    endif()
    if(NOT TARGET ${programa})
      continue()
    endif()
    set(saida ${CMAKE_CURRENT_BINARY_DIR}/man/${pagina})
    add_custom_command(OUTPUT ${saida}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_PROGRAM} ${fonte} ${saida}
                       DEPENDS ${fonte} VERBATIM)
    install(FILES ${saida} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${secao} COMPONENT ${componente})
    list(APPEND _roff ${saida})
  endforeach()
  add_custom_target(balvira_manuais ALL DEPENDS ${_roff})
  add_dependencies(balvira_instalaveis balvira_manuais)
else()
  message(STATUS "scdoc not found: no manual pages")
endif()
