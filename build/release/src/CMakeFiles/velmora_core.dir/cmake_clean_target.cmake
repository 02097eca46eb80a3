file(REMOVE_RECURSE
  "libvelmora_core.a"
)
