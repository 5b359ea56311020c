# Shared settings for every target of the project.

# Hardening for every build: stack protector, position-independent executables, full RELRO (the
# relocation table read-only once loaded), and _FORTIFY_SOURCE where the optimiser can apply it.
# On Windows: buffer security checks, Control Flow Guard, ASLR with high entropy, DEP and CET.
# tools/check_hardening.py reads the results back from the binaries.
function(velmo_harden target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /GS /guard:cf)
        target_link_options(${target} PRIVATE /guard:cf /DYNAMICBASE /HIGHENTROPYVA /NXCOMPAT
            /CETCOMPAT)
        return()
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
    # Fortified calls need the optimiser; a debug build would only get a warning.
    target_compile_definitions(${target} PRIVATE
        $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    if(WIN32)
        # MinGW: the stack protector and fortified calls live in libssp (libssp-0.dll ships beside
        # the program); address-space randomisation with high entropy and DEP for the image.
        target_link_libraries(${target} PUBLIC ssp)
        target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--high-entropy-va
            -Wl,--nxcompat)
    else()
        target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
    endif()
endfunction()

function(velmo_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_definitions(${target} PRIVATE
        QT_NO_KEYWORDS
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
        QT_NO_URL_CAST_FROM_STRING
        QT_USE_QSTRINGBUILDER)
    if(MSVC)
        # Sources are UTF-8; /permissive- and __cplusplus as the standard says (Qt asks for both).
        target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive- /Zc:__cplusplus)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Wno-missing-field-initializers)
    endif()
    if(VELMO_WERROR)
        target_compile_options(${target} PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
    endif()
    velmo_harden(${target})
    if(VELMO_SANITIZE)
        # Undefined behaviour ends the program instead of printing a report nobody reads.
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
            -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# velmo_add_library(<name> [PRECOMPILED] SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# One static library per layer; the include root is src/ so headers read as "core/di/...".
function(velmo_add_library name)
    cmake_parse_arguments(ARG "PRECOMPILED" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    velmo_target_defaults(${name})
    # Qt and QCoro headers are much of a source file's compile time; the larger layers read them
    # once (for a handful of files, building the header costs more than it saves).
    if(ARG_PRECOMPILED)
        target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/velmo_pch.h)
    endif()
endfunction()

# What every sanitized process of the tests runs with: leaks fail the run (with the reviewed list of
# third-party leaks in tests/support/lsan.supp), undefined behaviour stops it with a stack.
set(VELMO_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
