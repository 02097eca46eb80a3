file(REMOVE_RECURSE
  "CMakeFiles/velmora.dir/driver/main.cpp.o"
  "CMakeFiles/velmora.dir/driver/main.cpp.o.d"
  "velmora"
  "velmora.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/velmora.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
