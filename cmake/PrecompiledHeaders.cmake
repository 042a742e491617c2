# Most units include a good part of Qt. Each group of targets starts its units
# from one precompiled header of those includes, made once per build by one
# target of the group. A compiler takes a precompiled header only where every
# macro defined when it was made is defined alike (gcc warns, which is an error
# here; clang fails), so the target that makes a group's header is the one with
# the fewest Qt modules in the group, and every other member links at least
# those. The fuzz targets compile from their own includes.
option(GLINTPAGE_PCH "Precompile the Qt headers most units include" ON)
if(GLINTPAGE_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(GLINTPAGE_PCH_ACTIVE ON)
endif()

# glintpage_make_precompiled_header(<target> <header>): <target> makes the
# group's header from <header> (a file under cmake/pch/).
function(glintpage_make_precompiled_header target header)
    if(GLINTPAGE_PCH_ACTIVE)
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
    endif()
endfunction()

# glintpage_use_precompiled_header(<maker> <target>...): the targets start
# their units from the header <maker> made. An executable's classes are
# declared in its sources, whose generated code those sources include, so its
# collected moc unit is empty: loading the header would be its whole cost.
function(glintpage_use_precompiled_header maker)
    if(GLINTPAGE_PCH_ACTIVE)
        foreach(target ${ARGN})
            target_precompile_headers(${target} REUSE_FROM ${maker})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                get_target_property(binary_dir ${target} BINARY_DIR)
                set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endif()
endfunction()
