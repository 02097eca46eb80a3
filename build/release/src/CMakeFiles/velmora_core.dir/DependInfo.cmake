
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/annotation/annotation_converter.cpp" "src/CMakeFiles/velmora_core.dir/annotation/annotation_converter.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/annotation/annotation_converter.cpp.o.d"
  "/work/main/src/annotation/gene_list_reader.cpp" "src/CMakeFiles/velmora_core.dir/annotation/gene_list_reader.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/annotation/gene_list_reader.cpp.o.d"
  "/work/main/src/annotation/token_cursor.cpp" "src/CMakeFiles/velmora_core.dir/annotation/token_cursor.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/annotation/token_cursor.cpp.o.d"
  "/work/main/src/driver/console.cpp" "src/CMakeFiles/velmora_core.dir/driver/console.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/driver/console.cpp.o.d"
  "/work/main/src/driver/frames.cpp" "src/CMakeFiles/velmora_core.dir/driver/frames.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/driver/frames.cpp.o.d"
  "/work/main/src/driver/output_guard.cpp" "src/CMakeFiles/velmora_core.dir/driver/output_guard.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/driver/output_guard.cpp.o.d"
  "/work/main/src/driver/run.cpp" "src/CMakeFiles/velmora_core.dir/driver/run.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/driver/run.cpp.o.d"
  "/work/main/src/input/base_composition.cpp" "src/CMakeFiles/velmora_core.dir/input/base_composition.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/base_composition.cpp.o.d"
  "/work/main/src/input/fasta_reader.cpp" "src/CMakeFiles/velmora_core.dir/input/fasta_reader.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/fasta_reader.cpp.o.d"
  "/work/main/src/input/leading_integer.cpp" "src/CMakeFiles/velmora_core.dir/input/leading_integer.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/leading_integer.cpp.o.d"
  "/work/main/src/input/nucleotide_coding.cpp" "src/CMakeFiles/velmora_core.dir/input/nucleotide_coding.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/nucleotide_coding.cpp.o.d"
  "/work/main/src/input/settings_reader.cpp" "src/CMakeFiles/velmora_core.dir/input/settings_reader.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/settings_reader.cpp.o.d"
  "/work/main/src/input/text_source.cpp" "src/CMakeFiles/velmora_core.dir/input/text_source.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/input/text_source.cpp.o.d"
  "/work/main/src/model/candidates.cpp" "src/CMakeFiles/velmora_core.dir/model/candidates.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/model/candidates.cpp.o.d"
  "/work/main/src/model/scoring.cpp" "src/CMakeFiles/velmora_core.dir/model/scoring.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/model/scoring.cpp.o.d"
  "/work/main/src/model/site_model.cpp" "src/CMakeFiles/velmora_core.dir/model/site_model.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/model/site_model.cpp.o.d"
  "/work/main/src/model/training.cpp" "src/CMakeFiles/velmora_core.dir/model/training.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/model/training.cpp.o.d"
  "/work/main/src/report/output_file.cpp" "src/CMakeFiles/velmora_core.dir/report/output_file.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/report/output_file.cpp.o.d"
  "/work/main/src/report/parameter_file.cpp" "src/CMakeFiles/velmora_core.dir/report/parameter_file.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/report/parameter_file.cpp.o.d"
  "/work/main/src/report/tis_table.cpp" "src/CMakeFiles/velmora_core.dir/report/tis_table.cpp.o" "gcc" "src/CMakeFiles/velmora_core.dir/report/tis_table.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
