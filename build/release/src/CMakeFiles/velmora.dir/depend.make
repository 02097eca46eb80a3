# Empty dependencies file for velmora.
# This may be replaced when dependencies are built.
