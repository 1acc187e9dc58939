# Shared flags and the helpers every layer uses to declare its library and tests.

add_compile_options(-Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2 reports impossible overlaps inside std::string (its bug 105329).
  add_compile_options(-Wno-restrict)
endif()
if(BALVIRA_WERROR)
  add_compile_options(-Werror)
endif()

if(BALVIRA_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

if(BALVIRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BALVIRA_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the libraries; only the fuzz targets link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Operating-system code sits in files named after their platform; a build takes its own.
if(WIN32)
  set(BALVIRA_OTHER_PLATFORM "_posix(_test)?\\.(cpp|h)$")
else()
  set(BALVIRA_OTHER_PLATFORM "_win32(_test)?\\.(cpp|h)$")
endif()

# Drops from the list `var` the files of the other platform.
function(balvira_platform_filter var)
  set(_lista ${${var}})
  list(FILTER _lista EXCLUDE REGEX "${BALVIRA_OTHER_PLATFORM}")
  set(${var} ${_lista} PARENT_SCOPE)
endfunction()

# add_subdirectory of a folder the build cannot do without; its absence is a configure error.
function(balvira_required_subdirectory dir)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    message(FATAL_ERROR "${dir}/CMakeLists.txt is missing: the checkout is incomplete")
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
endfunction()

# Sources of a layer: every .cpp of its folder, without the files of other platforms.
function(balvira_layer_sources out dir)
  file(GLOB _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  balvira_platform_filter(_all)
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# balvira_layer(<name> DEPS <libs...>) builds balvira_<name> from src/<name>.
function(balvira_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  balvira_layer_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(balvira_${name} STATIC ${_src})
  target_include_directories(balvira_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(balvira_${name} PUBLIC ${ARG_DEPS})
endfunction()
