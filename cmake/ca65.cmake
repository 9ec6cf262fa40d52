# add_ca65_image(<target> OUTPUT <file.bin> CONFIG <file.cfg> SOURCES <file.s>...
#                [INCLUDE_DIRS <dir>...] [LABELS <file.lbl>])
# Assembles 65C02 sources with ca65 and links them with ld65 into a raw image.
# The optional label file (ld65 -Ln) feeds test headers and translator entry roots.
function(add_ca65_image target)
    cmake_parse_arguments(ARG "" "OUTPUT;CONFIG;LABELS" "SOURCES;INCLUDE_DIRS;DEPENDS" ${ARGN})
    set(objects)
    set(incflags)
    foreach(dir ${ARG_INCLUDE_DIRS})
        list(APPEND incflags -I ${dir})
    endforeach()
    get_filename_component(outdir ${ARG_OUTPUT} DIRECTORY)
    set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${target}_obj)
    file(MAKE_DIRECTORY ${objdir})
    foreach(src ${ARG_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE)
        get_filename_component(name ${src} NAME_WE)
        set(obj ${objdir}/${name}.o)
        add_custom_command(OUTPUT ${obj}
            COMMAND ${CA65} --cpu 65C02 ${incflags} -l ${objdir}/${name}.lst -o ${obj} ${abs}
            DEPENDS ${abs} ${ARG_DEPENDS}
            COMMENT "ca65 ${src}")
        list(APPEND objects ${obj})
    endforeach()
    set(labels ${objdir}/${target}.lbl)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    get_filename_component(cfg ${ARG_CONFIG} ABSOLUTE)
    add_custom_command(OUTPUT ${ARG_OUTPUT} ${labels}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND ${LD65} -C ${cfg} -m ${objdir}/${target}.map -Ln ${labels} -o ${ARG_OUTPUT} ${objects}
        DEPENDS ${objects} ${cfg}
        COMMENT "ld65 ${target}")
    add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
