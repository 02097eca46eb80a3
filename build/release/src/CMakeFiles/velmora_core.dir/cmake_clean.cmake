file(REMOVE_RECURSE
  "CMakeFiles/velmora_core.dir/annotation/annotation_converter.cpp.o"
  "CMakeFiles/velmora_core.dir/annotation/annotation_converter.cpp.o.d"
  "CMakeFiles/velmora_core.dir/annotation/gene_list_reader.cpp.o"
  "CMakeFiles/velmora_core.dir/annotation/gene_list_reader.cpp.o.d"
  "CMakeFiles/velmora_core.dir/annotation/token_cursor.cpp.o"
  "CMakeFiles/velmora_core.dir/annotation/token_cursor.cpp.o.d"
  "CMakeFiles/velmora_core.dir/driver/console.cpp.o"
  "CMakeFiles/velmora_core.dir/driver/console.cpp.o.d"
  "CMakeFiles/velmora_core.dir/driver/frames.cpp.o"
  "CMakeFiles/velmora_core.dir/driver/frames.cpp.o.d"
  "CMakeFiles/velmora_core.dir/driver/output_guard.cpp.o"
  "CMakeFiles/velmora_core.dir/driver/output_guard.cpp.o.d"
  "CMakeFiles/velmora_core.dir/driver/run.cpp.o"
  "CMakeFiles/velmora_core.dir/driver/run.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/base_composition.cpp.o"
  "CMakeFiles/velmora_core.dir/input/base_composition.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/fasta_reader.cpp.o"
  "CMakeFiles/velmora_core.dir/input/fasta_reader.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/leading_integer.cpp.o"
  "CMakeFiles/velmora_core.dir/input/leading_integer.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/nucleotide_coding.cpp.o"
  "CMakeFiles/velmora_core.dir/input/nucleotide_coding.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/settings_reader.cpp.o"
  "CMakeFiles/velmora_core.dir/input/settings_reader.cpp.o.d"
  "CMakeFiles/velmora_core.dir/input/text_source.cpp.o"
  "CMakeFiles/velmora_core.dir/input/text_source.cpp.o.d"
  "libvelmora_core.a"
  "libvelmora_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/velmora_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
