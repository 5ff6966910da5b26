# The program's folders are layers: each is a library of its sources that names the layers it
# uses. A folder's headers are reached as "<folder>/X.h" through an include root of its own
# (<build>/layers/<folder>/, holding a link named after the folder), and only the folder
# itself and the layers and programs that name it see that root; so an include of a layer the
# includer does not name fails to compile. The layers' usage of each other is not passed on:
# a layer that reaches a second layer's headers through a third's names the second as well.

# layer_include_root(<folder> <var>): sets <var> to the folder's include root.
function(layer_include_root folder var)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# add_layer(<folder> [USES <layer>...] [LIBS <library>...] [NEEDS_VARIANT] [VARIANT_OF <layer>])
# The layer of the current folder's sources. NEEDS_VARIANT: the layer declares routines that
# each program defines in a variant layer of its own, so it links only with exactly one of
# them; VARIANT_OF names the layer a variant completes.
function(add_layer folder)
  cmake_parse_arguments(ARG "NEEDS_VARIANT" "VARIANT_OF" "USES;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${folder} OBJECT ${sources})
  layer_include_root(${folder} root)
  target_include_directories(${folder} PUBLIC ${root})
  target_link_libraries(${folder} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_USES})

  set(closure ${folder})
  foreach(layer ${ARG_USES})
    get_property(used GLOBAL PROPERTY LAYER_CLOSURE_${layer})
    if(NOT used)
      message(FATAL_ERROR "Layer ${folder} uses ${layer}, which is no layer declared before it.")
    endif()
    list(APPEND closure ${used})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY LAYER_CLOSURE_${folder} ${closure})
  set_property(GLOBAL PROPERTY LAYER_NEEDS_VARIANT_${folder} ${ARG_NEEDS_VARIANT})
  if(ARG_VARIANT_OF)
    set_property(GLOBAL APPEND PROPERTY LAYER_VARIANTS_${ARG_VARIANT_OF} ${folder})
  endif()
  set_property(GLOBAL APPEND PROPERTY LAYERS ${folder})
endfunction()

# link_layers(<target> <layer>...): the target is built from the layers named and every layer
# they use, and sees their include roots.
function(link_layers target)
  set(all)
  foreach(layer ${ARGN})
    get_property(closure GLOBAL PROPERTY LAYER_CLOSURE_${layer})
    list(APPEND all ${closure})
  endforeach()
  list(REMOVE_DUPLICATES all)
  foreach(layer ${all})
    get_property(needs GLOBAL PROPERTY LAYER_NEEDS_VARIANT_${layer})
    if(needs)
      get_property(variants GLOBAL PROPERTY LAYER_VARIANTS_${layer})
      set(count 0)
      foreach(variant ${variants})
        if(variant IN_LIST all)
          math(EXPR count "${count} + 1")
        endif()
      endforeach()
      if(NOT count EQUAL 1)
        string(REPLACE ";" " or " variants "${variants}")
        message(FATAL_ERROR "${target}: ${layer} links with exactly one of its variants, ${variants}.")
      endif()
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${all})
endfunction()

# The probes of the layers' include roots: for each layer and each layer it does not use, a
# source that includes one header of its own and then one of the other layer, compiled as the
# layer's own sources are. The test LayerIncludes builds them and expects each to fail on the
# other layer's header (cmake/CheckLayerIncludes.cmake). Sets <var> to the probes, as
# <target>:<header that must not be found>.
# A header of the layer, or one of its sources when it has none (a variant).
function(layer_file var layer)
  file(GLOB files RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${layer}/*.h)
  if(NOT files)
    file(GLOB files RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  endif()
  list(GET files 0 first)
  set(${var} ${first} PARENT_SCOPE)
endfunction()

function(add_layer_probes var)
  get_property(layers GLOBAL PROPERTY LAYERS)
  set(probes)
  foreach(layer ${layers})
    get_property(closure GLOBAL PROPERTY LAYER_CLOSURE_${layer})
    layer_file(own ${layer})
    foreach(other ${layers})
      if(other IN_LIST closure)
        continue()
      endif()
      layer_file(foreign ${other})
      set(name layer_probe_${layer}_${other})
      set(src ${CMAKE_BINARY_DIR}/layer-probes/${name}.cpp)
      file(CONFIGURE OUTPUT ${src} CONTENT
           "// ${layer} does not use ${other}: the second include must not be found.\n#include \"${own}\"\n#include \"${foreign}\"\n")
      add_library(${name} OBJECT EXCLUDE_FROM_ALL ${src})
      set_target_properties(${name} PROPERTIES AUTOMOC OFF)
      target_link_libraries(${name} PRIVATE ${closure})
      list(APPEND probes ${name}:${foreign})
    endforeach()
  endforeach()
  set(${var} ${probes} PARENT_SCOPE)
endfunction()
