// The translation unit of the tests' precompiled header (kr_test_pch): it
// holds nothing of its own; the header is precompiled with it.
