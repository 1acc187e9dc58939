# Which test sources a Windows build can compile: those that reach no POSIX-only header,
# directly or through the test headers and fixtures they include. On Linux every one is kept.

set(_BALVIRA_POSIX_INCLUDE
    "#include <(unistd|fcntl|termios|poll|netdb|signal|spawn|dlfcn|langinfo|pty|(asm|sys|arpa|netinet|cups|systemd)/[a-z_]+)\\.h>")

# Sets `out` to TRUE when `source`, a test header it includes, or the fixture source beside
# such a header reaches a POSIX-only header. Results are kept per file (global property).
function(_balvira_needs_posix source out)
  get_property(_seen GLOBAL PROPERTY _balvira_posix_${source} SET)
  if(_seen)
    get_property(_result GLOBAL PROPERTY _balvira_posix_${source})
    set(${out} ${_result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _balvira_posix_${source} FALSE)  # breaks include cycles
  set(_result FALSE)
  get_filename_component(_dir ${source} DIRECTORY)
  file(STRINGS ${source} _includes REGEX "^#include ")
  foreach(_line IN LISTS _includes)
    if(_line MATCHES "${_BALVIRA_POSIX_INCLUDE}" OR _line MATCHES "_posix\\.h\"")
      set(_result TRUE)
    elseif(_line MATCHES "#include \"([^\"]+)\\.h\"")
      foreach(_base ${_dir}/${CMAKE_MATCH_1} ${PROJECT_SOURCE_DIR}/tests/${CMAKE_MATCH_1})
        foreach(_candidate ${_base}.h ${_base}.cpp)
          if(NOT _result AND EXISTS ${_candidate} AND NOT _candidate STREQUAL source)
            _balvira_needs_posix(${_candidate} _result)
          endif()
        endforeach()
      endforeach()
    endif()
    if(_result)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _balvira_posix_${source} ${_result})
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

# Keeps in the list `var` the test sources this platform can build: none of the other
# platform's (*_posix_test.cpp, *_win32_test.cpp), and on Windows none that reach POSIX.
function(balvira_keep_buildable_tests var)
  balvira_platform_filter(${var})
  if(NOT WIN32)
    set(${var} ${${var}} PARENT_SCOPE)
    return()
  endif()
  set(_kept "")
  foreach(_file IN LISTS ${var})
    _balvira_needs_posix(${_file} _posix)
    if(NOT _posix)
      list(APPEND _kept ${_file})
    endif()
  endforeach()
  set(${var} ${_kept} PARENT_SCOPE)
endfunction()
