# Empty dependencies file for velmora_core.
# This may be replaced when dependencies are built.
