# kr_embed(<target> <name> <file>): builds the bytes of <file> into <target>
# as `extern const unsigned char <name>[]` and `extern const std::size_t
# <name>Size`, declared in the generated header "<name>.h" (pictures built
# into a program, for TPicture::LoadFromPngData).
function(kr_embed target name file)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embed)
  set(cpp ${out_dir}/${name}.cpp)
  set(hdr ${out_dir}/${name}.h)
  add_custom_command(OUTPUT ${cpp} ${hdr}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT_CPP=${cpp} -DOUT_H=${hdr} -DNAME=${name}
            -P ${KR_EMBED_SCRIPT}
    DEPENDS ${file} ${KR_EMBED_SCRIPT}
    COMMENT "Embedding ${name}" VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
set(KR_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake CACHE INTERNAL "")
