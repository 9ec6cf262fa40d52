# add_ca65_image(<target> OUTPUT <file.bin> CONFIG <file.cfg> SOURCES <file.s>...
#                [INCLUDE_DIRS <dir>...] [LABELS <file.lbl>] [DBGFILE <file.dbg>]
#                [MACHINE_INTERFACE])
# Assembles 65C02 sources with ca65 and links them with ld65 into a raw image.
# MACHINE_INTERFACE lets the sources include machine_interface.inc, the ca65 form
# of the machine's interface table (machine_program/interface).
# The optional label file (ld65 -Ln) feeds test headers and translator entry roots;
# the optional debug file (ca65 -g, ld65 --dbgfile) names every label and scope,
# for the profiler.
function(add_ca65_image target)
    cmake_parse_arguments(ARG "MACHINE_INTERFACE" "OUTPUT;CONFIG;LABELS;DBGFILE"
        "SOURCES;INCLUDE_DIRS;DEPENDS" ${ARGN})
    set(objects)
    set(incflags)
    if(ARG_MACHINE_INTERFACE)
        list(APPEND ARG_INCLUDE_DIRS ${MACHINE_INTERFACE_DIR})
        list(APPEND ARG_DEPENDS ${MACHINE_INTERFACE_INC})
    endif()
    foreach(dir ${ARG_INCLUDE_DIRS})
        list(APPEND incflags -I ${dir})
    endforeach()
    get_filename_component(outdir ${ARG_OUTPUT} DIRECTORY)
    set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${target}_obj)
    file(MAKE_DIRECTORY ${objdir})
    set(debug_flags)
    set(debug_outputs)
    if(ARG_DBGFILE)
        set(debug_flags -g)
        set(debug_outputs ${ARG_DBGFILE})
    endif()
    foreach(src ${ARG_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE)
        get_filename_component(name ${src} NAME_WE)
        set(obj ${objdir}/${name}.o)
        add_custom_command(OUTPUT ${obj}
            COMMAND ${CA65} --cpu 65C02 ${debug_flags} ${incflags} -l ${objdir}/${name}.lst -o ${obj} ${abs}
            DEPENDS ${abs} ${ARG_DEPENDS}
            COMMENT "ca65 ${src}")
        list(APPEND objects ${obj})
    endforeach()
    set(labels ${objdir}/${target}.lbl)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    get_filename_component(cfg ${ARG_CONFIG} ABSOLUTE)
    set(link_debug)
    if(ARG_DBGFILE)
        set(link_debug --dbgfile ${ARG_DBGFILE})
    endif()
    add_custom_command(OUTPUT ${ARG_OUTPUT} ${labels} ${debug_outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND ${LD65} -C ${cfg} -m ${objdir}/${target}.map -Ln ${labels} ${link_debug} -o ${ARG_OUTPUT} ${objects}
        DEPENDS ${objects} ${cfg}
        COMMENT "ld65 ${target}")
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
    if(ARG_MACHINE_INTERFACE)
        add_dependencies(${target} machine_interface_files)
    endif()
endfunction()
