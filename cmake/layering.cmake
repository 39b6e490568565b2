# Layering that the build enforces. There is no project-wide include path: a
# target sees the headers of its own module and of the modules of the libraries
# it links (directly, or through their PUBLIC links), nothing else. So the
# formula language sees nothing of ours, core nothing of windows/, and the
# renderer nothing of the view or the app.
#
# A module is a folder with a CMakeLists.txt (core/src/settings); its headers are
# the ones below it that no deeper module holds. Includes stay written from the
# repository root ("core/src/settings/rgb.hpp"): each module's headers are linked
# into <build>/include/<module>/ under that same path, and the module's targets
# carry that folder as their include directory (PUBLIC for libraries). A module's
# CMakeLists.txt does nothing for it: add_library and target_link_libraries, as
# ever, say all.
#
# At configure time every target's sources are read for the project headers they
# include; one of a module that the target does not link stops the configure
# with a message that names the target, the header and the library to link.
#
# Then the layers (_quillmere_layer_refusal): testing/ and tallyform use nothing
# of ours, platform/ only platform/ and tallyform, core/ nothing of windows/;
# checked for every target's links and every module's headers. Of windows/ only
# the built-in face's data library may be linked from elsewhere, and only by
# executables (tests, drivers, benchmarks) and the host. A module of core holds
# one library, so that each library's headers are a set of their own. The
# libraries' links have no cycle.

# quillmere_check_top_level_folders(MODULE_ROOTS dir... OTHER_FOLDERS dir...)
# Every top-level folder must be a root of modules or be named as holding none:
# a new folder is never left out of the build without a word.
function(quillmere_check_top_level_folders)
  cmake_parse_arguments(ARG "" "" "MODULE_ROOTS;OTHER_FOLDERS" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    set(path ${PROJECT_SOURCE_DIR}/${entry})
    if(NOT IS_DIRECTORY ${path} OR entry MATCHES "^\\." OR path STREQUAL PROJECT_BINARY_DIR
       OR EXISTS ${path}/CMakeCache.txt)
      continue()  # files, hidden folders, build folders
    endif()
    if(entry IN_LIST ARG_MODULE_ROOTS OR entry IN_LIST ARG_OTHER_FOLDERS)
      continue()
    endif()
    file(GLOB_RECURSE code ${path}/CMakeLists.txt ${path}/*.cpp ${path}/*.hpp ${path}/*.h)
    if(NOT code)
      continue()  # no code: nothing to build
    endif()
    message(FATAL_ERROR
      "The top-level folder '${entry}/' is not part of the build. Add it to the module roots "
      "in the top CMakeLists.txt (its CMakeLists.txt files are then found), or to the folders "
      "that hold no module of the normal build.")
  endforeach()
endfunction()

# The module (a folder relative to the repository root) that holds `path`, a file
# relative to the root: the deepest module folder above it. Empty for none.
function(_quillmere_module_of path out)
  get_property(modules GLOBAL PROPERTY QUILLMERE_MODULES)
  set(best "")
  foreach(module IN LISTS modules)
    string(LENGTH "${module}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${module}/" AND length GREATER best_length)
      set(best ${module})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Links the module's headers into <build>/include/<module>/<their root path>.
function(_quillmere_stage_headers module)
  set(root ${PROJECT_BINARY_DIR}/include/${module})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/${module}/*.hpp ${PROJECT_SOURCE_DIR}/${module}/*.h)
  foreach(header IN LISTS headers)
    _quillmere_module_of(${header} owner)
    if(owner STREQUAL module)
      get_filename_component(dir ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${root})
endfunction()

# The project libraries whose headers a user of `library` sees with it: the
# library and, recursively, what it links PUBLIC (or INTERFACE). A PRIVATE link
# of a static library shows as $<LINK_ONLY:...>: its headers stay private.
function(_quillmere_interface_closure library out)
  get_property(known GLOBAL PROPERTY QUILLMERE_CLOSURE_${library} SET)
  if(known)
    get_property(result GLOBAL PROPERTY QUILLMERE_CLOSURE_${library})
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY QUILLMERE_CLOSURE_${library} "${library}")  # stops a cycle
  set(result ${library})
  get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(NOT link MATCHES "^\\$<" AND TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        _quillmere_interface_closure(${link} more)
        list(APPEND result ${more})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set_property(GLOBAL PROPERTY QUILLMERE_CLOSURE_${library} "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The modules whose headers `target` may include: those of the libraries it
# links and of their interface closures.
function(_quillmere_visible_modules target out)
  _quillmere_direct_links(${target} links)
  set(result "")
  foreach(link IN LISTS links)
    _quillmere_interface_closure(${link} libraries)
    foreach(library IN LISTS libraries)
      _quillmere_module_of_target(${library} module)
      list(APPEND result ${module})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Stops the configure when a source of `target` includes a header of a module
# that the target neither is in nor links.
function(_quillmere_check_includes target module)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  _quillmere_visible_modules(${target} visible)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cpp|h|hpp)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    if(NOT EXISTS ${source} OR source MATCHES "^${PROJECT_BINARY_DIR}/")
      continue()  # generated
    endif()
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      _quillmere_module_of(${header} owner)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
      if(owner STREQUAL "" AND EXISTS ${PROJECT_SOURCE_DIR}/${header})
        message(SEND_ERROR
          "${target} (${module}) includes \"${header}\" (in ${shown}), a header that no module "
          "holds: give its folder a CMakeLists.txt with a library (INTERFACE for headers only) "
          "and link that.")
        continue()
      endif()
      if(owner STREQUAL "" OR owner STREQUAL module OR owner IN_LIST visible)
        continue()
      endif()
      get_property(libraries GLOBAL PROPERTY QUILLMERE_LIBRARIES_${owner})
      message(SEND_ERROR
        "${target} (${module}) may not include \"${header}\" (in ${shown}): that header belongs "
        "to ${owner}, whose libraries (${libraries}) ${target} does not link. Link the one it "
        "uses (target_link_libraries, or LIBS of quillmere_test), or, if that would turn the "
        "layering round, move what both need below both.")
    endforeach()
  endforeach()
endfunction()

# The layers, from the bottom: testing/ (the tests' support) and tallyform (the
# formula language) link nothing of ours; platform/ stands on tallyform only
# (its Unicode tables); core/ on platform/ and tallyform; windows/ on all of
# them. The text why `module` may not link or include `other`, empty when it may.
function(_quillmere_layer_refusal module other out)
  set(refused "")
  if(module MATCHES "^testing(/|$)" AND NOT other MATCHES "^testing(/|$)")
    set(refused "the tests' support (testing/) uses nothing of the project, so that any test may use it")
  elseif(module MATCHES "^tallyform" AND NOT other MATCHES "^(tallyform|testing(/|$))")
    set(refused "the formula language uses nothing of the project")
  elseif(module MATCHES "^platform/" AND NOT other MATCHES "^(platform/|tallyform|testing(/|$))")
    string(CONCAT refused "platform/ uses only platform/ and the formula language (its Unicode tables): "
                          "core/ and windows/ stand on it, so that a use of theirs would make a cycle of the layers")
  elseif(module MATCHES "^core/" AND other MATCHES "^windows/")
    set(refused "core uses nothing of windows/: the host stands on core, not core on the host")
  endif()
  set(${out} "${refused}" PARENT_SCOPE)
endfunction()

# The one library of windows/ that others may use: the built-in face's SVG text
# and its host table, plain data over core/src/settings. Tests, drivers and
# benchmarks anywhere (fuzz targets too) take it as their fixture; of the
# libraries only the host's (windows/src/main) carry it into the program.
set(QUILLMERE_FACE_DATA quillmere_builtin_face)

# The project targets that `target` links itself (PRIVATE links included).
function(_quillmere_direct_links target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(result "")
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<" OR NOT TARGET ${link})
      continue()
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(NOT imported)
      list(APPEND result ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(_quillmere_module_of_target target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${dir})
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

# Stops the configure when `target` links a library of a layer above its own,
# links the tests' support without being test code, or uses the face data
# library where it may not.
function(_quillmere_check_layers target module)
  get_target_property(type ${target} TYPE)
  _quillmere_direct_links(${target} links)
  foreach(link IN LISTS links)
    _quillmere_module_of_target(${link} other)
    if(other STREQUAL module)
      continue()
    endif()
    _quillmere_layer_refusal(${module} ${other} refused)
    if(type STREQUAL "EXECUTABLE" AND link STREQUAL QUILLMERE_FACE_DATA)
      set(refused "")  # a test's, driver's or benchmark's fixture
    endif()
    if(NOT refused AND other MATCHES "^testing(/|$)" AND NOT module MATCHES "^testing(/|$)"
       AND NOT type STREQUAL "EXECUTABLE" AND NOT target MATCHES "_testing$")
      set(refused "only tests, drivers, benchmarks and their support libraries (named *_testing) link testing/")
    endif()
    if(NOT refused AND link STREQUAL QUILLMERE_FACE_DATA AND NOT type STREQUAL "EXECUTABLE"
       AND NOT module STREQUAL "windows/src/main")
      string(CONCAT refused "the built-in face's data library is linked only by tests, drivers and benchmarks "
                            "and by the host (windows/src/main), never by another library")
    endif()
    if(refused)
      message(SEND_ERROR "${target} (${module}) links ${link} (${other}), but ${refused}.")
    endif()
  endforeach()
  if(target STREQUAL QUILLMERE_FACE_DATA)
    foreach(link IN LISTS links)
      _quillmere_module_of_target(${link} other)
      if(NOT other STREQUAL "core/src/settings")
        message(SEND_ERROR "${target} (${module}) links ${link} (${other}), but the built-in face's data "
                           "library stays data: it links only core/src/settings, so that what takes the face as "
                           "its fixture gets nothing else of windows/ or core with it.")
      endif()
    endforeach()
  endif()
endfunction()

# Stops the configure when a header of `module` includes a header of a layer
# above its own: a header goes wherever it is included, so a core header that
# includes windows/ makes every user of its library depend on windows/.
function(_quillmere_check_header_layers module)
  file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/${module}/*.hpp ${PROJECT_SOURCE_DIR}/${module}/*.h)
  foreach(header IN LISTS headers)
    _quillmere_module_of(${header} holder)
    if(NOT holder STREQUAL module)
      continue()
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      _quillmere_module_of(${included} other)
      if(other STREQUAL "" OR other STREQUAL module OR other MATCHES "^testing(/|$)")
        continue()  # not ours, its own, or the tests' support (whose use the links decide)
      endif()
      _quillmere_layer_refusal(${module} ${other} refused)
      if(refused)
        message(SEND_ERROR "The header ${header} (${module}) includes \"${included}\" (${other}), but ${refused}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# Stops the configure when a module of core/ holds more than one library beside
# its asset libraries (*_assets) and its test support (*_testing): the layering
# sees headers by module, so two libraries in one folder would see each other's
# headers unchecked. Each gets a folder of its own (as the renderer's do).
function(_quillmere_check_one_library module)
  if(NOT module MATCHES "^core/")
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY QUILLMERE_LIBRARIES_${module})
  set(main "")
  foreach(library IN LISTS libraries)
    if(NOT library MATCHES "_(assets|testing)$")
      list(APPEND main ${library})
    endif()
  endforeach()
  list(LENGTH main count)
  if(count GREATER 1)
    string(REPLACE ";" ", " shown "${main}")
    message(SEND_ERROR
      "${module} holds the libraries ${shown}: a module of core holds one library (with its *_assets and "
      "*_testing), so that the layering sees each library's headers apart. Give each its own folder with "
      "a CMakeLists.txt.")
  endif()
endfunction()

# Stops the configure when the project's libraries link each other in a cycle
# (PRIVATE links included): a cycle has no layer order, and static libraries in
# one link anyway, so nothing else would refuse it.
function(_quillmere_visit_links library path)
  set_property(GLOBAL PROPERTY QUILLMERE_VISIT_${library} active)
  _quillmere_direct_links(${library} links)
  foreach(link IN LISTS links)
    get_property(state GLOBAL PROPERTY QUILLMERE_VISIT_${link})
    if(state STREQUAL "active")
      list(FIND path ${link} at)
      list(SUBLIST path ${at} -1 cycle)
      list(APPEND cycle ${link})
      string(REPLACE ";" " -> " shown "${cycle}")
      message(SEND_ERROR
        "The libraries link in a cycle: ${shown}. Break it: pass in what the lower one needs of the "
        "higher (a function or an interface), or move what both need below both.")
    elseif(NOT state)
      _quillmere_visit_links(${link} "${path};${link}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QUILLMERE_VISIT_${library} done)
endfunction()

function(_quillmere_check_cycles libraries)
  foreach(library IN LISTS libraries)
    get_property(state GLOBAL PROPERTY QUILLMERE_VISIT_${library})
    if(NOT state)
      _quillmere_visit_links(${library} ${library})
    endif()
  endforeach()
endfunction()

# quillmere_apply_layering(module_dir...)
# After every module's CMakeLists.txt has run: gives each target the include
# folder of its module, checks every target's includes and links against the
# layers, every module's headers against the layers, core's modules for one
# library each, and the libraries for cycles.
function(quillmere_apply_layering)
  set(modules "")
  foreach(dir IN LISTS ARGN)
    file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${dir})
    list(APPEND modules ${module})
  endforeach()
  set_property(GLOBAL PROPERTY QUILLMERE_MODULES "${modules}")
  file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/include)
  foreach(module IN LISTS modules)
    _quillmere_stage_headers(${module})
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${module} PROPERTY BUILDSYSTEM_TARGETS)
    set(libraries "")
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(include ${PROJECT_BINARY_DIR}/include/${module})
      if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${include})
      elseif(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${include})
        list(APPEND libraries ${target})
      elseif(type MATCHES "_LIBRARY$")
        target_include_directories(${target} PUBLIC ${include})
        list(APPEND libraries ${target})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY QUILLMERE_TARGETS_${module} "${targets}")
    set_property(GLOBAL PROPERTY QUILLMERE_LIBRARIES_${module} "${libraries}")
  endforeach()
  set(all_libraries "")
  foreach(module IN LISTS modules)
    get_property(targets GLOBAL PROPERTY QUILLMERE_TARGETS_${module})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "UTILITY")
        _quillmere_check_includes(${target} ${module})
        _quillmere_check_layers(${target} ${module})
      endif()
      if(type MATCHES "_LIBRARY$")
        list(APPEND all_libraries ${target})
      endif()
    endforeach()
    _quillmere_check_header_layers(${module})
    _quillmere_check_one_library(${module})
  endforeach()
  _quillmere_check_cycles("${all_libraries}")
endfunction()
