# Compiler settings and the layer, test and program helpers shared by every
# target of the project.

find_program(ZQ_CCACHE ccache)
if(ZQ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZQ_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZQ_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

add_library(zq_options INTERFACE)
target_compile_options(zq_options INTERFACE -Wall -Wextra)
# GCC 12 reports -Wrestrict on string concatenation inside libstdc++ in
# optimised builds (a false positive of that compiler); keep the release
# build quiet so real warnings stand out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zq_options INTERFACE -Wno-restrict)
endif()

# Precompiled headers for the test programs: their units are small and
# each parses the test framework and the same standard headers again; one
# header serves every test program (tests/CMakeLists.txt). The layers'
# units gain nothing measurable: with the standard headers precompiled a
# unit of the platform layer took 16.2 s of processor time against 15.9 s
# without (loading the header costs what parsing saves); their time goes to
# their own headers and to code generation.
# The release build goes without, so a missing include still shows there.
option(ZQ_PCH "Precompile the common standard headers" OFF)
option(ZQ_UNITY_TESTS "Compile the units of each test program in batches" OFF)
set(ZQ_PCH_HEADERS <cstdint> <cstring> <string> <string_view> <vector> <memory>
  <functional> <span> <array> <unordered_map> <algorithm>)

if(ZQ_SANITIZE)
  set(_zq_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(zq_options INTERFACE ${_zq_san})
  target_link_options(zq_options INTERFACE ${_zq_san})
endif()

# libFuzzer builds: every object is instrumented for coverage and the
# sanitizers; only the harness programs link libFuzzer's main
# (fuzz/CMakeLists.txt).
if(ZQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZQ_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  set(_zq_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(zq_options INTERFACE ${_zq_fuzz})
  target_link_options(zq_options INTERFACE -fsanitize=address,undefined)
endif()

# zq_add_layer(name FOLDER dir [USES layers...] [PRIVATE_LIBS libs...]
#              [EXCLUDE subfolders...])
#
# Declares one layer: a static library of every .cpp below `dir` (a path
# from the top of the tree). Headers are included by their path from the
# top ("source/model/ZqParagraph.h"), but a layer does not see the whole
# tree: its include path is a small folder of its own in the build tree
# that links to `dir` alone, and it reaches the layers it USES through
# theirs. Including a header of a layer that is not below it fails to
# compile. A folder without sources declares nothing, so a layer can be
# listed before its first file lands.
#
# EXCLUDE names folders right below `dir` (paths from the top of the tree)
# that belong to layers of their own: their sources stay out of this layer
# and so do their headers, which this layer cannot include either.
#
# A layer whose folder holds `<short>_units.h` (short = name without
# "zq_") registers its units through `Register<Short>Units()`; programs call
# the registrations of every layer they link, lowest first.
function(zq_add_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "USES;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(excluded "")
  foreach(sub ${ARG_EXCLUDE})
    get_filename_component(subParent ${sub} DIRECTORY)
    if(NOT subParent STREQUAL ARG_FOLDER)
      message(FATAL_ERROR "${name}: EXCLUDE ${sub} is not a folder right below ${ARG_FOLDER}")
    endif()
    list(APPEND excluded ${PROJECT_SOURCE_DIR}/${sub})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})

  set(view ${PROJECT_BINARY_DIR}/layer_views/${name})
  get_filename_component(parent ${view}/${ARG_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT excluded)
    if(NOT EXISTS ${view}/${ARG_FOLDER})
      file(CREATE_LINK ${dir} ${view}/${ARG_FOLDER} SYMBOLIC)
    endif()
  else()
    # A folder of its own that links to every entry of `dir` except the
    # excluded folders.
    if(IS_SYMLINK ${view}/${ARG_FOLDER})
      file(REMOVE ${view}/${ARG_FOLDER})
    endif()
    file(MAKE_DIRECTORY ${view}/${ARG_FOLDER})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/*)
    foreach(entry ${entries})
      if(entry IN_LIST excluded)
        continue()
      endif()
      get_filename_component(entryName ${entry} NAME)
      if(NOT EXISTS ${view}/${ARG_FOLDER}/${entryName})
        file(CREATE_LINK ${entry} ${view}/${ARG_FOLDER}/${entryName} SYMBOLIC)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC ${view})
  target_link_libraries(${name} PUBLIC zq_options ${ARG_USES} PRIVATE ${ARG_PRIVATE_LIBS})

  set(units "")
  foreach(lib ${ARG_USES})
    get_target_property(lower ${lib} ZQ_UNITS)
    if(lower)
      list(APPEND units ${lower})
    endif()
  endforeach()
  string(REGEX REPLACE "^zq_" "" short ${name})
  if(EXISTS ${dir}/${short}_units.h)
    string(SUBSTRING ${short} 0 1 first)
    string(SUBSTRING ${short} 1 -1 rest)
    string(TOUPPER ${first} first)
    list(APPEND units "${ARG_FOLDER}/${short}_units.h|Register${first}${rest}Units")
  endif()
  list(REMOVE_DUPLICATES units)
  set_target_properties(${name} PROPERTIES ZQ_UNITS "${units}")
endfunction()

# zq_link_units(target layers...)
#
# Links the layers into a program and gives it RegisterLinkedUnits(), which
# registers the units of exactly those layers (and the ones below them) in
# start-up order.
function(zq_link_units target)
  set(units "")
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    get_target_property(lower ${lib} ZQ_UNITS)
    if(lower)
      list(APPEND units ${lower})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES units)
  set(includes "")
  set(calls "")
  foreach(entry ${units})
    string(REPLACE "|" ";" parts ${entry})
    list(GET parts 0 header)
    list(GET parts 1 fn)
    string(APPEND includes "#include \"${header}\"\n")
    string(APPEND calls "  ${fn}();\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_units.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated by the build: the units of the layers this program links.\n\
#include \"platform/rtl/unit_startup.h\"\n${includes}\n\
void RegisterLinkedUnits() {\n${calls}}\n")
  target_sources(${target} PRIVATE ${out})
endfunction()
