// Anchor source for targets whose code comes from libraries.
