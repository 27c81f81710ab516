# velmora::wand: the image library's wand interface for this build, and
# velmora_export_list(): the module's file name and its export list.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MAGICKWAND REQUIRED IMPORTED_TARGET MagickWand)
  add_library(velmora::wand ALIAS PkgConfig::MAGICKWAND)

  # The native module exports the ten host functions and, for the tests that
  # interpose them, the platform services it calls; one function stands under
  # both names of each shared pair.
  function(velmora_export_list target)
    set(map ${PROJECT_SOURCE_DIR}/exports/velmora-native.map)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${map}
      -Wl,--defsym=GetPictureInfoW=GetPictureInfo
      -Wl,--defsym=GetPreviewW=GetPreview)
    # A sanitised module leaves the sanitizer's symbols to the host.
    if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map} SUFFIX ".so")
  endfunction()
endif()

if(WIN32)
  # The wand DLL that the deliverables import. Releases of ImageMagick name it
  # CORE_RL_wand_ (ours, and older ones) or CORE_RL_MagickWand_.
  set(VELMORA_WAND_DLL "CORE_RL_wand_" CACHE STRING "File name of the image library's wand DLL, without .dll")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VELMORA_ARCH i686)
    set(VELMORA_BITS 32)
  else()
    set(VELMORA_ARCH x86_64)
    set(VELMORA_BITS 64)
  endif()
  # A Windows ImageMagick with include/ImageMagick-6 and bin/<wand DLL>: by
  # default the one scripts/windows-imagemagick/build.sh makes.
  if(NOT VELMORA_IMAGEMAGICK_DIR)
    execute_process(
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-imagemagick/cache-dir.sh ${VELMORA_ARCH}
      OUTPUT_VARIABLE default_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(VELMORA_IMAGEMAGICK_DIR "${default_dir}" CACHE PATH "The Windows ImageMagick to build against")
  endif()
  if(NOT EXISTS "${VELMORA_IMAGEMAGICK_DIR}/include/ImageMagick-6/wand/MagickWand.h")
    message(FATAL_ERROR "No Windows ImageMagick in ${VELMORA_IMAGEMAGICK_DIR}: run scripts/windows-imagemagick/build.sh ${VELMORA_ARCH}")
  endif()
  set(VELMORA_WAND_DLL_PATH "${VELMORA_IMAGEMAGICK_DIR}/bin/${VELMORA_WAND_DLL}.dll")

  # The import library comes from the list of the functions we call.
  set(import_library ${PROJECT_BINARY_DIR}/lib${VELMORA_WAND_DLL}.a)
  add_custom_command(OUTPUT ${import_library}
    COMMAND ${CMAKE_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/src/image/magick_wand.def
            -D ${VELMORA_WAND_DLL}.dll -l ${import_library}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/image/magick_wand.def VERBATIM)
  add_custom_target(velmora_wand_imports DEPENDS ${import_library})
  add_library(velmora_wand INTERFACE)
  add_dependencies(velmora_wand velmora_wand_imports)
  target_include_directories(velmora_wand SYSTEM INTERFACE ${VELMORA_IMAGEMAGICK_DIR}/include/ImageMagick-6)
  # WIN32 and _MAGICKDLL_ make the headers declare the functions as imports.
  target_compile_definitions(velmora_wand INTERFACE
    WIN32 _MAGICKDLL_ MAGICKCORE_QUANTUM_DEPTH=16 MAGICKCORE_HDRI_ENABLE=0)
  target_link_libraries(velmora_wand INTERFACE ${import_library})
  add_library(velmora::wand ALIAS velmora_wand)

  # One definition list per build names the module and fixes the ordinals.
  # Runs on machines without the mingw runtime: the only imports are the
  # system's and the wand DLL.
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
  endfunction()
endif()
