# Reads the dynamic symbols of block modules (MODULES, a list of files) with NM and writes, for the
# program that loads them:
#   OPTIONS  linker options: the dynamic list, and every symbol a module leaves undefined as one
#            the program must hold (taken from the project's archives where the program has no use
#            of its own for it; a symbol of an outside library stays with that library);
#   EXPORTS  the dynamic list: those symbols and the inline objects (unique or weak: function-local
#            statics, vtables) a module defines, exported where the program has them, so that the
#            module binds to the program's copies and there is one of each.
cmake_minimum_required(VERSION 3.25)
set(undefined)
set(exported)
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${NM} -D --format=posix ${module} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the symbols of ${module}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  foreach(line IN LISTS lines)
    # "name[@version] type [value size]"
    if(line MATCHES "^([^ @]+)[^ ]* ([A-Za-z])( |$)")
      set(name ${CMAKE_MATCH_1})
      set(type ${CMAKE_MATCH_2})
      if(type STREQUAL "U")
        list(APPEND undefined ${name})
        list(APPEND exported ${name})
      elseif(type MATCHES "^[uVv]$")
        list(APPEND exported ${name})
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES undefined)
list(REMOVE_DUPLICATES exported)
list(SORT undefined)
list(SORT exported)
set(options "--dynamic-list=${EXPORTS}\n")
foreach(name IN LISTS undefined)
  string(APPEND options "--undefined=${name}\n")
endforeach()
set(list "{\n")
foreach(name IN LISTS exported)
  string(APPEND list "  ${name};\n")
endforeach()
string(APPEND list "};\n")
# Unchanged files keep their times, so that the program is linked again only when a module's needs change.
file(CONFIGURE OUTPUT ${OPTIONS} CONTENT "${options}" @ONLY)
file(CONFIGURE OUTPUT ${EXPORTS} CONTENT "${list}" @ONLY)
