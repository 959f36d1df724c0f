not a model file: left as it is
