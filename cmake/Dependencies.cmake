# Third-party code, compiled from Debian's source packages that scripts/setup
# fetched into the dependency cache. Nothing of it is committed.
set(LUMORA_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Dependency source cache (scripts/setup)")
if(DEFINED ENV{LUMORA_DEPS_DIR})
  set(LUMORA_DEPS_DIR "$ENV{LUMORA_DEPS_DIR}" CACHE PATH "" FORCE)
endif()
lumora_map_build_path("${LUMORA_DEPS_DIR}" "deps/")

# --- LZMA SDK 7z decoder (7zip source package, C/) -------------------------
file(GLOB _lzma_dirs LIST_DIRECTORIES true "${LUMORA_DEPS_DIR}/src/7zip-*/C")
list(SORT _lzma_dirs)
list(GET _lzma_dirs -1 LZMA_SDK_C_DIR)
if(NOT EXISTS "${LZMA_SDK_C_DIR}/7zDec.c")
  message(FATAL_ERROR "LZMA SDK sources not found under ${LUMORA_DEPS_DIR}/src: run scripts/setup")
endif()
set(_lzma_sources)
foreach(f 7zArcIn 7zDec 7zStream 7zFile 7zCrc 7zCrcOpt 7zBuf LzmaDec Lzma2Dec Bcj2 Bra Bra86 Delta CpuArch 7zAlloc)
  list(APPEND _lzma_sources "${LZMA_SDK_C_DIR}/${f}.c")
endforeach()
add_library(lzma_sdk STATIC ${_lzma_sources})
target_include_directories(lzma_sdk SYSTEM PUBLIC "${LZMA_SDK_C_DIR}")
target_compile_definitions(lzma_sdk PUBLIC Z7_EXTRACT_ONLY)
# Extraction is what the user waits for: -O3 over the project's -Os (BuildFlags.cmake).
target_compile_options(lzma_sdk PRIVATE -w -O3)

# --- libwebp decoder ---------------------------------------------------------
file(GLOB _webp_dirs LIST_DIRECTORIES true "${LUMORA_DEPS_DIR}/src/libwebp-*")
list(FILTER _webp_dirs EXCLUDE REGEX "\\.(tar|dsc|diff)")
list(GET _webp_dirs -1 LIBWEBP_DIR)
if(NOT EXISTS "${LIBWEBP_DIR}/src/webp/decode.h")
  message(FATAL_ERROR "libwebp sources not found under ${LUMORA_DEPS_DIR}/src: run scripts/setup")
endif()
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
foreach(opt WEBP_BUILD_ANIM_UTILS WEBP_BUILD_CWEBP WEBP_BUILD_DWEBP WEBP_BUILD_GIF2WEBP
            WEBP_BUILD_IMG2WEBP WEBP_BUILD_VWEBP WEBP_BUILD_WEBPINFO WEBP_BUILD_WEBPMUX
            WEBP_BUILD_EXTRAS WEBP_BUILD_WEBP_JS WEBP_USE_THREAD WEBP_BUILD_LIBWEBPMUX
            WEBP_ENABLE_SIMD)
  set(${opt} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory("${LIBWEBP_DIR}" "${CMAKE_BINARY_DIR}/_deps/libwebp" EXCLUDE_FROM_ALL)
# The skin decodes one small animation strip to BGRA, unscaled: no SIMD
# variants (chosen at run time), no scaling, no other colour spaces.
foreach(part webpdecode webpdspdecode webputilsdecode)  # the objects of webpdecoder
  target_compile_definitions(${part} PRIVATE WEBP_REDUCE_SIZE WEBP_REDUCE_CSP)
endforeach()
add_library(webp_decoder INTERFACE)
target_link_libraries(webp_decoder INTERFACE webpdecoder)
target_include_directories(webp_decoder SYSTEM INTERFACE "${LIBWEBP_DIR}/src")

# --- libzstd decompressor (libzstd source package, lib/) ---------------------
# Patch updates decode zstd frames made against the installed file; only the
# decompressor is compiled in, single-threaded, without legacy formats or
# assembly (none exists for i686), behind engine/zstd_patch.
file(GLOB _zstd_dirs LIST_DIRECTORIES true "${LUMORA_DEPS_DIR}/src/libzstd-*")
list(FILTER _zstd_dirs EXCLUDE REGEX "\\.(tar|dsc|diff|asc)")
list(SORT _zstd_dirs)
list(GET _zstd_dirs -1 LIBZSTD_DIR)
if(NOT EXISTS "${LIBZSTD_DIR}/lib/zstd.h")
  message(FATAL_ERROR "libzstd sources not found under ${LUMORA_DEPS_DIR}/src: run scripts/setup")
endif()
set(_zstd_sources)
foreach(f common/entropy_common common/error_private common/fse_decompress common/xxhash common/zstd_common
          decompress/huf_decompress decompress/zstd_ddict decompress/zstd_decompress decompress/zstd_decompress_block)
  list(APPEND _zstd_sources "${LIBZSTD_DIR}/lib/${f}.c")
endforeach()
add_library(zstd_decoder STATIC ${_zstd_sources})
target_include_directories(zstd_decoder SYSTEM PUBLIC "${LIBZSTD_DIR}/lib")
target_compile_definitions(zstd_decoder PUBLIC ZSTD_STATIC_LINKING_ONLY
  PRIVATE ZSTD_LEGACY_SUPPORT=0 ZSTD_DISABLE_ASM XXH_NAMESPACE=ZSTD_)
target_compile_options(zstd_decoder PRIVATE -w -O2)

# --- stb_image (libstb-dev) --------------------------------------------------
# Only the stb folder: adding /usr/include would pull in the Linux C headers.
add_library(stb_image_headers INTERFACE)
target_include_directories(stb_image_headers SYSTEM INTERFACE /usr/include/stb)

# --- Their notices: in dist/ and in the installer (resource NOTICES 150) -----
set(LUMORA_NOTICES_FILE "${LUMORA_RESOURCE_DIR}/third_party_notices.txt")
set(_notice_inputs ${_lzma_sources} "${LZMA_SDK_C_DIR}/../DOC/readme.txt" "${LIBWEBP_DIR}/COPYING"
    "${LIBWEBP_DIR}/PATENTS" /usr/include/stb/stb_image.h "${LIBZSTD_DIR}/LICENSE")
add_custom_command(OUTPUT "${LUMORA_NOTICES_FILE}"
  COMMAND python3 "${CMAKE_SOURCE_DIR}/cmake/third_party_notices.py" "${LUMORA_NOTICES_FILE}" "${PROJECT_VERSION}"
          "${LZMA_SDK_C_DIR}" "${_lzma_sources}" "${LIBWEBP_DIR}" /usr/include/stb/stb_image.h "${LIBZSTD_DIR}"
  DEPENDS "${CMAKE_SOURCE_DIR}/cmake/third_party_notices.py" ${_notice_inputs} VERBATIM)
add_custom_target(lumora_notices DEPENDS "${LUMORA_NOTICES_FILE}")

# --- GoogleTest, built for MinGW from Debian's sources ----------------------
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL)
