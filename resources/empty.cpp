// Placeholder translation unit for an empty resource collection.
