# Installed Debian packages, wrapped as imported targets named dep::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(zuvo_pkg name module)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(dep::${name} ALIAS PkgConfig::${name})
endfunction()

zuvo_pkg(curl libcurl)
zuvo_pkg(zlib zlib)
zuvo_pkg(sqlite3 sqlite3)
zuvo_pkg(freetype freetype2)
zuvo_pkg(fontconfig fontconfig)
zuvo_pkg(png libpng)
zuvo_pkg(jpeg libjpeg)
zuvo_pkg(webp libwebp)
zuvo_pkg(jsoncpp jsoncpp)
zuvo_pkg(lz4 liblz4)
zuvo_pkg(speex speex)
zuvo_pkg(cairo cairo)
zuvo_pkg(egl egl)
zuvo_pkg(glesv1 glesv1_cm)
zuvo_pkg(crypto libcrypto)
zuvo_pkg(bcg729 libbcg729)
zuvo_pkg(sdl2 sdl2)

# leveldb ships no pkg-config file on Debian.
find_library(LEVELDB_LIBRARY leveldb REQUIRED)
add_library(dep::leveldb INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::leveldb INTERFACE ${LEVELDB_LIBRARY} Threads::Threads)

# protobuf (lite runtime) and protoc.
find_package(Protobuf REQUIRED)
add_library(dep::protobuf-lite INTERFACE IMPORTED GLOBAL)
target_link_libraries(dep::protobuf-lite INTERFACE ${Protobuf_LITE_LIBRARIES})
target_include_directories(dep::protobuf-lite SYSTEM INTERFACE ${Protobuf_INCLUDE_DIRS})

# The LZMA SDK comes as sources: build its one-call decoder once.
add_library(lzma_sdk STATIC /usr/include/lzma/LzmaDec.c)
target_include_directories(lzma_sdk SYSTEM PUBLIC /usr/include/lzma)
target_compile_definitions(lzma_sdk PUBLIC _7ZIP_ST)
add_library(dep::lzma ALIAS lzma_sdk)

# Tests, benchmarks and fake services.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The packaged httplib is a compiled library; its pkg-config flags keep our view of its
# classes in step with how it was built.
zuvo_pkg(httplib cpp-httplib)
