# The image library for this build: velmora::wand_headers, the wand interface's
# headers that the module compiles against (it links nothing of the library
# and loads it at run time); velmora::wand, the library itself, for the test
# programs that call it or keep it loaded; VELMORA_WAND_LIBRARY, the file name
# the module loads. And velmora_export_list(): the module's file name and its
# export list.
#
# Windows builds use our build of the shipped ImageMagick 7
# (scripts/windows-imagemagick/build.sh). Native builds use the system's
# (pkg-config's MagickWand), or with VELMORA_SHIPPED_LIBRARY the same
# ImageMagick 7 built by the same script for Linux, in the flavour that
# VELMORA_SHIPPED_FLAVOUR names.
option(VELMORA_SHIPPED_LIBRARY "Native: our build of the shipped ImageMagick 7, not the system's" OFF)
set(VELMORA_SHIPPED_FLAVOUR "linux" CACHE STRING
  "Native build of the shipped library: linux, or linux-fuzz (under ASan, UBSan and libFuzzer's coverage)")
set_property(CACHE VELMORA_SHIPPED_FLAVOUR PROPERTY STRINGS linux linux-fuzz)

if(NOT WIN32 AND NOT VELMORA_SHIPPED_LIBRARY)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MAGICKWAND REQUIRED IMPORTED_TARGET MagickWand)
  add_library(velmora::wand ALIAS PkgConfig::MAGICKWAND)

  add_library(velmora_wand_headers INTERFACE)
  target_include_directories(velmora_wand_headers SYSTEM INTERFACE ${MAGICKWAND_INCLUDE_DIRS})
  foreach(flag ${MAGICKWAND_CFLAGS_OTHER})
    if(flag MATCHES "^-D")
      target_compile_options(velmora_wand_headers INTERFACE ${flag})
    endif()
  endforeach()
  add_library(velmora::wand_headers ALIAS velmora_wand_headers)

  # The library under its run-time name (its soname), found by the loader's
  # standard search.
  find_library(VELMORA_WAND_LINK_FILE NAMES ${MAGICKWAND_LIBRARIES} HINTS ${MAGICKWAND_LIBRARY_DIRS} REQUIRED)
  execute_process(COMMAND readelf -d ${VELMORA_WAND_LINK_FILE} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "No soname in ${VELMORA_WAND_LINK_FILE}")
  endif()
  set(VELMORA_WAND_LIBRARY "${CMAKE_MATCH_1}")
endif()

if(NOT WIN32)
  # The native module exports the ten host functions and, for the tests that
  # interpose them, the platform services it calls; GetPreview stands under
  # both its names.
  function(velmora_export_list target)
    set(map ${PROJECT_SOURCE_DIR}/exports/velmora-native.map)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${map}
      -Wl,--defsym=GetPreviewW=GetPreview)
    # A sanitised module leaves the sanitizer's symbols to the host.
    if(NOT VELMORA_SANITIZER)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map} SUFFIX ".so")
  endfunction()
endif()

if(WIN32 OR VELMORA_SHIPPED_LIBRARY)
  if(WIN32)
    # The wand DLL that the deliverables load. Releases of ImageMagick name it
    # CORE_RL_wand_ (ours, and older ones) or CORE_RL_MagickWand_.
    set(VELMORA_WAND_DLL "CORE_RL_wand_" CACHE STRING "File name of the image library's wand DLL, without .dll")
    set(VELMORA_WAND_LIBRARY "${VELMORA_WAND_DLL}.dll")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(VELMORA_ARCH i686)
      set(VELMORA_BITS 32)
    else()
      set(VELMORA_ARCH x86_64)
      set(VELMORA_BITS 64)
    endif()
  else()
    set(VELMORA_ARCH ${VELMORA_SHIPPED_FLAVOUR})
  endif()
  # An ImageMagick with include/ImageMagick-7 (or -6) and bin/<wand DLL>, or
  # natively lib/libMagickWand-7.Q<depth>.so: by default the one that
  # scripts/windows-imagemagick/build.sh makes for this target.
  # The default follows the scripts, whose folder changes with every edit or
  # newer revision; a folder given by hand stays.
  if(NOT VELMORA_IMAGEMAGICK_DIR OR VELMORA_IMAGEMAGICK_DIR STREQUAL VELMORA_DEFAULT_IMAGEMAGICK_DIR)
    execute_process(
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-imagemagick/cache-dir.sh ${VELMORA_ARCH}
      OUTPUT_VARIABLE default_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(VELMORA_IMAGEMAGICK_DIR "${default_dir}" CACHE PATH "The ImageMagick to build against" FORCE)
    set(VELMORA_DEFAULT_IMAGEMAGICK_DIR "${default_dir}" CACHE INTERNAL "")
  endif()
  # Either major version: the wand interface that the plug-in calls is the
  # same in both, only the headers' folders differ.
  if(EXISTS "${VELMORA_IMAGEMAGICK_DIR}/include/ImageMagick-7/MagickWand/MagickWand.h")
    set(VELMORA_IMAGEMAGICK_MAJOR 7)
    set(core_folder MagickCore)
  elseif(EXISTS "${VELMORA_IMAGEMAGICK_DIR}/include/ImageMagick-6/wand/MagickWand.h")
    set(VELMORA_IMAGEMAGICK_MAJOR 6)
    set(core_folder magick)
  else()
    message(FATAL_ERROR "No ImageMagick in ${VELMORA_IMAGEMAGICK_DIR}: run scripts/windows-imagemagick/build.sh ${VELMORA_ARCH}")
  endif()
  set(VELMORA_IMAGEMAGICK_INCLUDE "${VELMORA_IMAGEMAGICK_DIR}/include/ImageMagick-${VELMORA_IMAGEMAGICK_MAJOR}")
  # The bits per channel of the library's pixels, as its own headers record it.
  file(STRINGS "${VELMORA_IMAGEMAGICK_INCLUDE}/${core_folder}/magick-baseconfig.h" depth_line
       REGEX "^#define MAGICKCORE_QUANTUM_DEPTH_OBSOLETE_IN_H [0-9]+$")
  string(REGEX MATCH "[0-9]+$" VELMORA_QUANTUM_DEPTH "${depth_line}")

  add_library(velmora_wand_headers INTERFACE)
  target_include_directories(velmora_wand_headers SYSTEM INTERFACE ${VELMORA_IMAGEMAGICK_INCLUDE})
  # The headers' types as the library was built.
  target_compile_definitions(velmora_wand_headers INTERFACE
    MAGICKCORE_QUANTUM_DEPTH=${VELMORA_QUANTUM_DEPTH} MAGICKCORE_HDRI_ENABLE=0)
  add_library(velmora::wand_headers ALIAS velmora_wand_headers)
endif()

if(VELMORA_SHIPPED_LIBRARY AND NOT WIN32)
  # Loaded by its full path, so that the module takes ours, not one that
  # the loader's search would find; the programs that link it find it by
  # their run path.
  set(VELMORA_WAND_LIBRARY "${VELMORA_IMAGEMAGICK_DIR}/lib/libMagickWand-7.Q${VELMORA_QUANTUM_DEPTH}.so")
  if(NOT EXISTS "${VELMORA_WAND_LIBRARY}")
    message(FATAL_ERROR "No ${VELMORA_WAND_LIBRARY}: run scripts/windows-imagemagick/build.sh ${VELMORA_ARCH}")
  endif()
  add_library(velmora::wand SHARED IMPORTED)
  set_target_properties(velmora::wand PROPERTIES IMPORTED_LOCATION "${VELMORA_WAND_LIBRARY}"
    INTERFACE_LINK_LIBRARIES velmora_wand_headers)
endif()

if(WIN32)
  set(VELMORA_WAND_DLL_PATH "${VELMORA_IMAGEMAGICK_DIR}/bin/${VELMORA_WAND_LIBRARY}")
  # The module calls nothing that the headers declare, so it imports nothing
  # from the DLL.
  target_compile_definitions(velmora_wand_headers INTERFACE WIN32 _MAGICKDLL_)

  # One definition list per build names the module and fixes the ordinals.
  # Runs on machines without the mingw runtime: the module imports only
  # KERNEL32 and msvcrt. Its wand DLL goes beside it, where it looks first,
  # as in the user bundles.
  function(velmora_export_list target)
    set(def ${PROJECT_SOURCE_DIR}/exports/velmora-win${VELMORA_BITS}.def)
    if(VELMORA_BITS EQUAL 32)
      set_target_properties(${target} PROPERTIES SUFFIX ".spi")
    else()
      set_target_properties(${target} PROPERTIES SUFFIX ".sph")
    endif()
    target_sources(${target} PRIVATE ${def})
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${def})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_WAND_DLL_PATH} $<TARGET_FILE_DIR:${target}>)
  endfunction()
endif()
