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
    if(imported)
      continue()
    endif()
    _quillmere_interface_closure(${link} libraries)
    foreach(library IN LISTS libraries)
      get_target_property(dir ${library} SOURCE_DIR)
      file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${dir})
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

# Stops the configure when a library of a lower layer links one of a higher:
# the formula language links nothing of ours, core nothing of windows/. (Tests,
# drivers and benchmarks may use the built-in face as their fixture.) The tests'
# support in testing/ is below everything and links nothing of ours; above it,
# only test code links it, never a product library.
function(_quillmere_check_layers library module)
  _quillmere_visible_modules(${library} linked)
  foreach(other IN LISTS linked)
    if(module MATCHES "^tallyform" AND NOT other MATCHES "^tallyform")
      set(refused "the formula language links nothing of the project")
    elseif(module MATCHES "^core/" AND other MATCHES "^windows/")
      set(refused "core links nothing of windows/")
    elseif(module MATCHES "^testing(/|$)" AND NOT other MATCHES "^testing(/|$)")
      set(refused "the tests' support (testing/) links nothing of the project, so that any test may link it")
    elseif(other MATCHES "^testing(/|$)" AND NOT module MATCHES "^testing(/|$)" AND NOT library MATCHES "_testing$")
      set(refused "only tests, drivers, benchmarks and their support libraries (named *_testing) link testing/")
    else()
      continue()
    endif()
    message(SEND_ERROR "${library} (${module}) links a library of ${other}, but ${refused}.")
  endforeach()
endfunction()

# quillmere_apply_layering(module_dir...)
# After every module's CMakeLists.txt has run: gives each target the include
# folder of its module and checks every target's includes.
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
  foreach(module IN LISTS modules)
    get_property(targets GLOBAL PROPERTY QUILLMERE_TARGETS_${module})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "UTILITY")
        _quillmere_check_includes(${target} ${module})
      endif()
      if(type MATCHES "_LIBRARY$")
        _quillmere_check_layers(${target} ${module})
      endif()
    endforeach()
  endforeach()
endfunction()
