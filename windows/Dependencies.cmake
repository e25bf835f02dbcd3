# The image and audio-codec libraries that Debian's JUCE leaves out and mingw-w64 does not
# package, built for Windows from Debian's own source packages (scripts/build-windows.sh
# fetches them with apt-get source) with each library's own CMake build.
include (ExternalProject)

set (SYLVARET_DEPS_PREFIX ${CMAKE_BINARY_DIR}/deps)
file (MAKE_DIRECTORY ${SYLVARET_DEPS_PREFIX}/include ${SYLVARET_DEPS_PREFIX}/lib)

set (sylvaretDepsArgs
    -G ${CMAKE_GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DSYLVARET_DEPS_PREFIX=${SYLVARET_DEPS_PREFIX}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${SYLVARET_DEPS_PREFIX}
    -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    -DBUILD_SHARED_LIBS=OFF)

function (sylvaret_debian_source package outVar)
    file (GLOB entries LIST_DIRECTORIES true ${SYLVARET_DEPS_SOURCE_DIR}/${package}/*)

    foreach (entry IN LISTS entries)
        if (IS_DIRECTORY ${entry})
            set (${outVar} ${entry} PARENT_SCOPE)
            return()
        endif()
    endforeach()

    message (FATAL_ERROR "No unpacked Debian source of ${package} under ${SYLVARET_DEPS_SOURCE_DIR}: run scripts/build-windows.sh")
endfunction()

sylvaret_debian_source (libpng1.6 pngSource)
sylvaret_debian_source (libjpeg-turbo jpegSource)
sylvaret_debian_source (libogg oggSource)
sylvaret_debian_source (libvorbis vorbisSource)
sylvaret_debian_source (flac flacSource)
sylvaret_debian_source (expat expatSource)

ExternalProject_Add (dep_png
    SOURCE_DIR ${pngSource}
    CMAKE_ARGS ${sylvaretDepsArgs}
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        -Dld-version-script=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libpng16.a)

# JUCE reads jpeglib.h inside a namespace after <windows.h> has already typedef'd "boolean"
# globally, so jconfig.h must declare it there too, whatever rpcndr.h has done.
ExternalProject_Add (dep_jpeg
    SOURCE_DIR ${jpegSource}
    CMAKE_ARGS ${sylvaretDepsArgs}
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
        -DWITH_JAVA=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libjpeg.a ${SYLVARET_DEPS_PREFIX}/lib/libjpeg.a
        COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/jpeglib.h <SOURCE_DIR>/jmorecfg.h <SOURCE_DIR>/jerror.h <SOURCE_DIR>/jpegint.h
            <BINARY_DIR>/jconfig.h ${SYLVARET_DEPS_PREFIX}/include/
        COMMAND sed -i -e "s|^#ifndef __RPCNDR_H__.*|#if 1|" ${SYLVARET_DEPS_PREFIX}/include/jconfig.h
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libjpeg.a)

ExternalProject_Add (dep_ogg
    SOURCE_DIR ${oggSource}
    CMAKE_ARGS ${sylvaretDepsArgs} -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libogg.a)

ExternalProject_Add (dep_vorbis
    SOURCE_DIR ${vorbisSource}
    DEPENDS dep_ogg
    CMAKE_ARGS ${sylvaretDepsArgs}
        -DOGG_INCLUDE_DIR=${SYLVARET_DEPS_PREFIX}/include -DOGG_LIBRARY=${SYLVARET_DEPS_PREFIX}/lib/libogg.a
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libvorbis.a ${SYLVARET_DEPS_PREFIX}/lib/libvorbisenc.a
        ${SYLVARET_DEPS_PREFIX}/lib/libvorbisfile.a)

# FLAC's stack protector would need mingw's libssp; JUCE reads plain FLAC, no Ogg FLAC.
ExternalProject_Add (dep_flac
    SOURCE_DIR ${flacSource}
    CMAKE_ARGS ${sylvaretDepsArgs}
        -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF
        -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libFLAC.a)

# The stored-XML reader; Debian's source keeps the library in its "expat" folder. Document
# types are refused anyway; Debian's patches test XML_DTD as autotools defines it (to 1), which
# expat's CMake build does not, so the build leaves document-type support out.
ExternalProject_Add (dep_expat
    SOURCE_DIR ${expatSource}/expat
    CMAKE_ARGS ${sylvaretDepsArgs}
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF
    BUILD_BYPRODUCTS ${SYLVARET_DEPS_PREFIX}/lib/libexpat.a)

# What the JUCE module code links against on Windows, in link order.
add_library (SylvaretWindowsDeps INTERFACE)
add_dependencies (SylvaretWindowsDeps dep_png dep_jpeg dep_vorbis dep_flac dep_expat)
target_include_directories (SylvaretWindowsDeps INTERFACE ${SYLVARET_DEPS_PREFIX}/include)
target_compile_definitions (SylvaretWindowsDeps INTERFACE FLAC__NO_DLL XML_STATIC)
target_link_libraries (SylvaretWindowsDeps INTERFACE
    ${SYLVARET_DEPS_PREFIX}/lib/libpng16.a
    ${SYLVARET_DEPS_PREFIX}/lib/libjpeg.a
    ${SYLVARET_DEPS_PREFIX}/lib/libvorbisfile.a
    ${SYLVARET_DEPS_PREFIX}/lib/libvorbisenc.a
    ${SYLVARET_DEPS_PREFIX}/lib/libvorbis.a
    ${SYLVARET_DEPS_PREFIX}/lib/libogg.a
    ${SYLVARET_DEPS_PREFIX}/lib/libFLAC.a
    ${SYLVARET_DEPS_PREFIX}/lib/libexpat.a
    z)
