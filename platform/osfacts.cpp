// Placeholder translation unit; the facts are implemented here.
