# Unity builds (KR_UNITY): the sources of the libraries and of their test
# binaries are compiled a few at a time, each batch as one translation unit,
# so the headers they share are read and their templates instantiated once
# per batch instead of once per file.
#
# Source files define helpers of the same name in anonymous namespaces (a
# `make_project` here, a `kWidth` there): two of them in one batch would not
# compile. So the batches are made here, not by CMake's fixed-size batching:
# every source is read for the names it defines at the start of a line (the
# house style does not indent inside namespaces): types, functions,
# constants, aliases and macros. In path order, a file joins the first batch
# with room that defines none of its names, else it starts a new batch; so
# batches mostly hold the files of one folder, and sources added later find
# their place the same way. A helper is also kept apart from the files that
# see a declaration of the same name in the headers of their own library
# (included directly or through one of them), which share its namespace.
#
# A file the scan cannot place safely (a definition it does not see, a
# namespace or `using namespace` of a batch-mate that changes what its names
# mean) is kept out of the batches by listing it in KR_UNITY_SKIP below
# (paths relative to src/), or `KR_UNITY_SKIP` on the source file's
# properties. Files that include X11's headers, and sources with their own
# compile options or definitions, are compiled on their own anyway.
# A clash shows as a compile error in build/.../Unity/unity_<target>_<n>_cxx.cxx
# ("redefinition of", "is ambiguous", "is not a member of"): keep the newer
# file out as above. -DKR_UNITY=OFF compiles every file on its own.

option(KR_UNITY "Compile the libraries and test binaries in batches of sources (unity builds)" ON)
set(KR_UNITY_BATCH 8 CACHE STRING "The most sources compiled as one unit in a unity build")
# Small sources cost a batch little beyond the headers they share: a batch
# takes up to twice KR_UNITY_BATCH of them while their text stays within
# KR_UNITY_SMALL_BYTES, so that one edited source still recompiles with
# little else.
set(KR_UNITY_SMALL_BYTES 40000 CACHE STRING "The most bytes of source in a unity batch of more than KR_UNITY_BATCH files")
# What a source of a target costs a batch, in hundredths of an ordinary
# source: a batch holds KR_UNITY_BATCH ordinary sources' worth. The editor's
# test sources include nearly the whole editor and instantiate its state's
# templates on top of a precompiled header of some 400 MB: one of them alone
# takes a compiler 0.87-1.07 GB (with KR_GCC_GC's raised thresholds),
# and a batch grows by 30-180 MB for each more (measured: the app's 1, 2, 3
# and 4 in a batch 0.96, 0.99, 1.03 and 1.22 GB; the studio's 1, 2 and 3
# 1.03-1.07, 1.06-1.08 and 1.13-1.21 GB). So their batches hold three (the
# app's) and two (the studio's), small or not, and no compile of the main
# build needs much above 1 GB (the precompiled headers of the app, the studio
# and their tests, which no batching changes, take 1.13-1.21 GB with the
# raised thresholds and 0.99-1.06 GB with GCC's own), as the compile jobs per
# GB of memory (CMakeLists.txt) count on.
set(KR_UNITY_WEIGHTS kr_app_tests=250 kr_studio_tests=400)

# Sources kept out of every batch (relative to src/), and why.
set(KR_UNITY_SKIP
    # Names `test::` meaning kr::test, which a batch-mate's support header
    # hides behind kr::recording::test.
    recording/capture_targets_test.cpp recording/window_services_test.cpp
    # Gives a class of its header a member of a type of its own anonymous
    # namespace, which GCC refuses in any file but the one compiled.
    platform/linux/process.cpp)

# Names a file may define in every batch-mate alike without clashing.
set(kr_unity_free_names TEST TEST_F TEST_P TYPED_TEST INSTANTIATE_TEST_SUITE_P
    MATCHER MATCHER_P main if for while switch return)

# kr_unity_names(<file> <defined> <brought_in>)
# The names <file> defines at the start of a line, as a list in <defined>,
# and those its using-declarations bring in, in <brought_in> (as
# <name>|<qualified name>). One name brought in alike by two files is fine (a
# using-declaration may be repeated); brought in by one and defined by
# another, or brought in from two places, it may clash.
function(kr_unity_names file out used_out)
  # Lines that begin with a letter or '#': definitions at namespace scope in
  # the house style (bodies and class members are indented).
  file(STRINGS ${file} lines REGEX "^([A-Za-z_]|#define)")
  set(names)
  set(used)
  foreach(line IN LISTS lines)
    set(name)
    if(line MATCHES "^(namespace|using namespace|extern|friend|public|private|protected|}|template *<[^>]*> *$)")
      # Namespace aliases and using-directives name nothing new; a template
      # head is followed by what it declares on the next line.
    elseif(line MATCHES "^#define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(template *<.*> *)?(struct|class|union)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*<")
      # A specialisation (`struct RecordSchema<Crop> {` after `template <>`)
      # names a template declared elsewhere, for types of its own file.
    elseif(line MATCHES "^(template *<.*> *)?(struct|class|union|enum class|enum struct|enum)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      set(name ${CMAKE_MATCH_3})
    elseif(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^using[ \t]+([A-Za-z0-9_:]*::([A-Za-z_][A-Za-z0-9_]*))[ \t]*;")
      # Kept as <name>|<what it names>: two files may bring in one name
      # alike, not two things of one name.
      list(APPEND used "${CMAKE_MATCH_2}|${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[^=({;]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[ \t]*(\\(|=|{|\\[)")
      # A function (its name before the first parenthesis) or a variable (its
      # name before '=', '{' or '[').
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
      # A macro use at namespace scope (TEST(...)) or a call.
      set(name ${CMAKE_MATCH_1})
    endif()
    if(name AND NOT name IN_LIST kr_unity_free_names)
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES used)
  set(${out} ${names} PARENT_SCOPE)
  set(${used_out} ${used} PARENT_SCOPE)
endfunction()

# kr_unity_header_names(<header> <out>)
# The names <header> (a path relative to src/) declares at the start of a
# line, read once per configure.
function(kr_unity_header_names header out)
  string(MAKE_C_IDENTIFIER "${header}" key)
  get_property(known GLOBAL PROPERTY KR_UNITY_HEADER_${key} SET)
  if(NOT known)
    kr_unity_names(${CMAKE_SOURCE_DIR}/src/${header} names used)
    set_property(GLOBAL PROPERTY KR_UNITY_HEADER_${key} "${names}")
  endif()
  get_property(names GLOBAL PROPERTY KR_UNITY_HEADER_${key})
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# kr_unity_seen(<file> <out>)
# The names that the headers of <file>'s own library declare, where <file>
# includes them itself or through one of them: they share the file's
# namespace, so a batch-mate's helper of one of these names would clash with
# them.
function(kr_unity_seen file out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${file})
  string(REGEX REPLACE "/.*" "" lib "${rel}")
  set(seen)
  file(STRINGS ${file} includes REGEX "^#include \"${lib}/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${header})
      continue()
    endif()
    kr_unity_header_names(${header} names)
    list(APPEND seen ${names})
    # The names of the library's headers that this header includes, found
    # once per configure.
    string(MAKE_C_IDENTIFIER "${header}" key)
    get_property(known GLOBAL PROPERTY KR_UNITY_INNER_${key} SET)
    if(NOT known)
      set(inner_names)
      file(STRINGS ${CMAKE_SOURCE_DIR}/src/${header} inner REGEX "^#include \"${lib}/")
      foreach(inner_line IN LISTS inner)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" inner_header "${inner_line}")
        if(EXISTS ${CMAKE_SOURCE_DIR}/src/${inner_header})
          kr_unity_header_names(${inner_header} names)
          list(APPEND inner_names ${names})
        endif()
      endforeach()
      set_property(GLOBAL PROPERTY KR_UNITY_INNER_${key} "${inner_names}")
    endif()
    get_property(inner_names GLOBAL PROPERTY KR_UNITY_INNER_${key})
    list(APPEND seen ${inner_names})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# kr_unity_any_defined(<out> <prefixes> <name>...)
# TRUE in <out> when a variable <prefix><name> is defined for one of the
# <prefixes> (a list) and one of the <name>s, else FALSE.
function(kr_unity_any_defined out prefixes)
  foreach(name IN LISTS ARGN)
    foreach(prefix IN LISTS prefixes)
      if(DEFINED ${prefix}${name})
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# kr_unity_build(<target> <sources>...)
# Compiles <sources> of <target> in clash-free batches of at most
# KR_UNITY_BATCH files each, or twice as many small ones (within
# KR_UNITY_SMALL_BYTES), fewer where the target's sources weigh more
# (KR_UNITY_WEIGHTS). Call it from the folder that declares the target
# (source properties are per folder).
function(kr_unity_build target)
  if(NOT KR_UNITY OR KR_UNITY_BATCH LESS 2)
    return()
  endif()
  set(batches 0)
  set(file_index 0)
  set(weight 100)
  foreach(entry IN LISTS KR_UNITY_WEIGHTS)
    if(entry MATCHES "^${target}=([0-9]+)$")
      set(weight ${CMAKE_MATCH_1})
    endif()
  endforeach()
  math(EXPR full_batch "${KR_UNITY_BATCH} * 100")
  # Heavy sources weigh what they include, not their bytes: no more of
  # them for being small.
  if(weight GREATER 100)
    set(small_batch ${full_batch})
  else()
    math(EXPR small_batch "${KR_UNITY_BATCH} * 200")
  endif()
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${src})
    get_source_file_property(own_options ${src} COMPILE_OPTIONS)
    get_source_file_property(own_defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(skip ${src} KR_UNITY_SKIP)
    if(rel IN_LIST KR_UNITY_SKIP OR skip OR own_options OR own_defs)
      continue()
    endif()
    # X11's headers define macros (True, False, None, Status) that break
    # the headers of the files after them; so do ours that include them.
    file(STRINGS ${src} x11 REGEX "^#include [<\"](X11/|platform/linux/x11\\.hpp|platform/testing/x11_test_display\\.hpp)")
    if(x11)
      continue()
    endif()
    kr_unity_names(${src} names used)
    kr_unity_seen(${src} seen)
    # What a source defines of its own header's declarations (x.cpp of
    # x.hpp) is that header's, not a helper of its own.
    string(REGEX REPLACE "\\.(cpp|c)$" ".hpp" partner "${rel}")
    if(NOT partner STREQUAL rel AND EXISTS ${CMAKE_SOURCE_DIR}/src/${partner})
      kr_unity_header_names(${partner} declared)
      if(declared)
        list(REMOVE_ITEM names ${declared})
      endif()
    endif()
    file(SIZE ${src} bytes)
    math(EXPR file_index "${file_index} + 1")
    foreach(name IN LISTS seen)
      set(kr_f${file_index}_sees_${name} 1)
    endforeach()
    set(used_names ${used})
    list(TRANSFORM used_names REPLACE "[|].*" "")
    # Each batch keeps its names as variables (kr_b<n>_defines_<name> and
    # so on), so that a look-up takes the same time however full it is.
    set(chosen)
    set(i 0)
    while(i LESS batches)
      set(room FALSE)
      math(EXPR cost_after "(${batch_${i}_size} + 1) * ${weight}")
      if(cost_after LESS_EQUAL full_batch)
        set(room TRUE)
      elseif(cost_after LESS_EQUAL small_batch)
        math(EXPR bytes_after "${batch_${i}_bytes} + ${bytes}")
        if(bytes_after LESS_EQUAL KR_UNITY_SMALL_BYTES)
          set(room TRUE)
        endif()
      endif()
      if(room)
        kr_unity_any_defined(clash "kr_b${i}_defines_;kr_b${i}_brings_;kr_b${i}_sees_" ${names})
        if(NOT clash)
          # The file sees many more names than a batch defines: the batch's
          # are looked up among the file's.
          kr_unity_any_defined(clash "kr_f${file_index}_sees_" ${batch_${i}_names})
        endif()
        if(NOT clash)
          kr_unity_any_defined(clash "kr_b${i}_defines_" ${used_names})
        endif()
        if(NOT clash)
          # A name brought in from somewhere else than where a batch-mate's
          # using-declaration brings it from.
          foreach(entry IN LISTS used)
            string(REGEX REPLACE "[|].*" "" name "${entry}")
            if(DEFINED kr_b${i}_brings_${name} AND NOT kr_b${i}_brings_${name} STREQUAL entry)
              set(clash TRUE)
              break()
            endif()
          endforeach()
        endif()
        if(NOT clash)
          set(chosen ${i})
          break()
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if("${chosen}" STREQUAL "")
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
      set(batch_${chosen}_size 0)
      set(batch_${chosen}_bytes 0)
      set(batch_${chosen}_names)
    endif()
    math(EXPR batch_${chosen}_size "${batch_${chosen}_size} + 1")
    math(EXPR batch_${chosen}_bytes "${batch_${chosen}_bytes} + ${bytes}")
    list(APPEND batch_${chosen}_names ${names})
    foreach(name IN LISTS names)
      set(kr_b${chosen}_defines_${name} 1)
    endforeach()
    foreach(name IN LISTS seen)
      set(kr_b${chosen}_sees_${name} 1)
    endforeach()
    foreach(entry IN LISTS used)
      string(REGEX REPLACE "[|].*" "" name "${entry}")
      set(kr_b${chosen}_brings_${name} "${entry}")
    endforeach()
    list(APPEND batch_${chosen}_files ${src})
  endforeach()
  set(i 0)
  while(i LESS batches)
    # A batch of one gains nothing: it stays an ordinary source.
    if(batch_${i}_size GREATER 1)
      set_source_files_properties(${batch_${i}_files} PROPERTIES UNITY_GROUP ${target}_${i})
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
