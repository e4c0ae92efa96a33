#pragma once

#include <atomic>

namespace framework {

// A chain of values from one producer (appending at the tail) to one consumer (advancing the head).
// Nodes are owned; values are not: the consumer frees each older value before it calls next().
template <class T>
class LinkPtr {
  public:
    LinkPtr() : head_(new Node()), tail_(head_) {}
    LinkPtr(const LinkPtr&) = delete;
    LinkPtr& operator=(const LinkPtr&) = delete;
    ~LinkPtr() {
        while (head_ != nullptr) {
            Node* next = head_->next.load();
            delete head_;
            head_ = next;
        }
    }

    void set(T* value) {
        if (tail_->value.load() == nullptr) {
            tail_->value.store(value);
            return;
        }
        Node* node = new Node();
        node->value.store(value);
        tail_->next.store(node);
        tail_ = node;
    }

    // Advances at most one node; the last node is never removed.
    T* next() {
        Node* successor = head_->next.load();
        if (successor == nullptr) return head_->value.load();
        delete head_;
        head_ = successor;
        return head_->value.load();
    }

  private:
    struct Node {
        std::atomic<T*> value{nullptr};
        std::atomic<Node*> next{nullptr};
    };
    Node* head_;
    Node* tail_;
};

}  // namespace framework
