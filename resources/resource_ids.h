// Resource identifiers shared by the resource script and the code that loads the resources.
// Plain macros: the resource compiler reads this file too.
#pragma once

// The application icon. The only icon group and so the one Explorer shows for the exe; the
// windows take it with LoadIconW(instance, MAKEINTRESOURCEW(IDI_QUILLMOOR)).
#define IDI_QUILLMOOR 1
