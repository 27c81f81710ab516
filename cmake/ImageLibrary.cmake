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
