// The shared library is assembled from the module objects; this file only
// gives the target a source of its own.
