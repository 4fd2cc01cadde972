# The layers include each other's headers by folder ("cloud/session.h", "core/…",
# "window/…", "batch/…"). Each layer's target gets an include root of its own in the
# build tree that holds only a link to its folder; a target sees the roots of the layers
# it links to and no others, so that a header of a layer it may not use is not found.
#
#   layer_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>)
#
# gives <target> the root "<build>/include_roots/<name>" holding "<name>" → <folder>.
function(layer_include_root target scope folder)
  get_filename_component(name "${folder}" NAME)
  set(root "${CMAKE_BINARY_DIR}/include_roots/${name}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT IS_SYMLINK "${root}/${name}")
    file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
