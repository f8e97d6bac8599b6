// placeholder, to be implemented
