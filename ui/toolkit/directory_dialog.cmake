# directory-selection dialog
