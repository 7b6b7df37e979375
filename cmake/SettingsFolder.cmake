# The folder the settings go in under a config home (~/.config/<this>/) and under each
# folder of $XDG_CONFIG_DIRS. The game's build and the fuzz targets both take it from here.
set(SETTINGS_FOLDER slide-puzzle)
